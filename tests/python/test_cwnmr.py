"""The Python module against the cwnmr command it must agree with.

Run by ctest with PYTHONPATH at the built module and CWNMR naming the built
cwnmr executable.
"""
import ast
import os
import pickle
import subprocess
import threading
import _thread
import time

import numpy as np
import pytest

import cwnmr

CWNMR = os.environ.get("CWNMR", "cwnmr")


def run_cwnmr(*args):
    return subprocess.run([CWNMR, *args], capture_output=True, text=True)


def read_csv(text):
    rows = [line.split(",") for line in text.splitlines() if line]
    return (np.array([float(r[0]) for r in rows]), np.array([float(r[1]) for r in rows]))


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


# Each model away from its defaults, given as the command line gives it.
RUNS = [
    ("duolex", {"RT": 0.02, "DELTA": 8.5, "AJB": 0, "FMIN": -30, "FMAX": 30, "FINC": 0.1}),
    ("trilex", {"VA": 612.5, "JAB": 7.1, "JAC": -2.5, "FMIN": 600, "FMAX": 640, "FINC": 0.05}),
    ("polylex", {"N": 5, "EQ": "123,45", "J14": 7.2, "FMIN": 590, "FMAX": 700, "FINC": 0.1}),
    ("polylex", {"N": 3, "SF": 100, "V1": "6.1ppm", "J12": 6.5}),
    # Exchange: a permutation text, and site B's keys following site A's.
    ("polylex", {"N": 2, "XPERM": "21", "XRATE": 30, "SITES": 2, "PB": 0.3, "KAB": 50, "V2B": 655,
                 "FMIN": 580, "FMAX": 680, "FINC": 0.2}),
]


@pytest.mark.parametrize("model,keys", RUNS)
def test_simulate_equals_the_cwnmr_csv_bit_for_bit(model, keys):
    args = [f"{k}={v}" for k, v in keys.items()]
    done = run_cwnmr(model, *args, "--csv", "-")
    assert done.returncode == 0, done.stderr
    frequency, intensity = read_csv(done.stdout)

    spectrum = cwnmr.simulate(model, **keys)
    assert same_bits(spectrum.frequency, frequency)
    assert same_bits(spectrum.intensity, intensity)
    # What the run used, fed back, is the same run.
    again = cwnmr.simulate(model, **spectrum.parameters)
    assert same_bits(again.intensity, spectrum.intensity)
    if model == "polylex":
        assert spectrum.method and spectrum.solver_report
        if "estimated error" in spectrum.solver_report:
            assert 0 <= spectrum.error_estimate < 1e-9
    else:
        assert spectrum.method is None and spectrum.error_estimate is None


def test_arrays_own_the_engine_vectors_and_threads_keep_the_bits():
    one = cwnmr.simulate("trilex", threads=1)
    many = cwnmr.simulate("trilex", threads=4)
    assert same_bits(one.intensity, many.intensity)
    # Handed over, not copied: the array's memory belongs to another object.
    assert one.intensity.base is not None and not one.intensity.flags.owndata
    assert one.parameters["VA"] == cwnmr.models()["trilex"]["parameters"]["VA"]["default"]
    # Results cross to other processes whole.
    for result in (cwnmr.simulate("polylex", N=3), cwnmr.scan("duolex", "RT", [0.1, 1], FINC=0.5)):
        back = pickle.loads(pickle.dumps(result))
        assert same_bits(back.intensity, result.intensity) and repr(back) == repr(result)
    back = pickle.loads(pickle.dumps(cwnmr.simulate("polylex", N=3)))
    assert back.parameters["N"] == 3 and back.error_estimate == cwnmr.simulate("polylex", N=3).error_estimate


def test_models_are_described_from_the_engine():
    models = cwnmr.models()
    assert list(models) == ["duolex", "trilex", "polylex"]
    polylex = models["polylex"]["parameters"]
    assert polylex["N"]["default"] == 4 and polylex["N"]["quantity"] == "count"
    assert polylex["V5"]["needs_n"] == 5 and polylex["V1"]["on_axis"]
    assert not polylex["FMIN"]["fittable"] and polylex["J12"]["fittable"]
    duolex = models["duolex"]["parameters"]
    assert duolex["SF"]["unit"] == "MHz" and duolex["SF"]["role"] == "axis" and duolex["SF"]["lower"] == 0
    # help() lists every key with its unit; the stub has a keyword for each.
    for name, model in models.items():
        for key, parameter in model["parameters"].items():
            assert f"    {key} (" in cwnmr.simulate.__doc__
            assert f"{key}: Value = ..." in cwnmr._stub()
    assert "VA (Hz, default " in cwnmr.simulate.__doc__
    # The stub is Python, with a typed overload of each model.
    stub = ast.parse(cwnmr._stub())
    overloads = [f for f in stub.body if isinstance(f, ast.FunctionDef) and f.name == "simulate"]
    assert [f.args.args[0].annotation.slice.value for f in overloads] == list(models)


def test_scan_gives_each_run_bit_for_bit_and_reports_failures():
    done = run_cwnmr("scan", "duolex", "RT=0.01:1:3:log", "FINC=0.5", "--csv", "-")
    assert done.returncode == 0, done.stderr
    table = np.loadtxt(done.stdout.splitlines()[1:], delimiter=",")
    scan = cwnmr.scan("duolex", "RT", "0.01:1:3:log", FINC=0.5)
    assert same_bits(scan.values, [0.01, 0.1, 1])
    assert same_bits(scan.frequency, table[:, 0])
    assert same_bits(scan.intensity, table[:, 1:].T)

    with pytest.warns(UserWarning, match="RT=0: "):
        scan = cwnmr.scan("duolex", "RT", [0.1, 0, 1], FINC=0.5)
    assert [r.failure is None for r in scan.runs] == [True, False, True]
    assert same_bits(scan.completed, [0.1, 1]) and scan.intensity.shape[0] == 2
    # A scan through the sweep gives each run its own frequencies.
    scan = cwnmr.scan("duolex", "FINC", [0.5, 1])
    assert scan.frequency is None and len(scan.runs[1].spectrum.frequency) < len(scan.runs[0].spectrum.frequency)


def noisy_exchange_spectrum():
    truth = cwnmr.simulate("duolex", RT=0.06, DELTA=6, AJB=0, FMIN=-30, FMAX=30, FINC=0.05)
    rng = np.random.default_rng(7)
    noise = 0.01 * np.max(truth.intensity) * rng.standard_normal(truth.intensity.size)
    return truth.frequency, truth.intensity + noise


def test_fit_recovers_a_mean_life_and_reports_as_cwnmr(tmp_path):
    x, y = noisy_exchange_spectrum()
    fit = cwnmr.fit("duolex", x, y, vary=["RT", "DELTA"], start={"RT": 0.1, "DELTA": 5, "AJB": 0})
    assert fit.explains_data and fit.converged
    for key, truth in [("RT", 0.06), ("DELTA", 6)]:
        assert abs(fit.values[key] - truth) < 4 * fit.errors[key]
    assert fit.correlation_names == ["RT", "DELTA", "scale"]
    assert fit.covariance[0, 0] == pytest.approx(fit.errors["RT"] ** 2)
    assert same_bits(fit.frequency, x) and fit.fitted.shape == x.shape
    # Windows in Hz or ppm texts take the points between them, as --range does.
    windows = cwnmr.fit("duolex", x, y, vary="RT", start={"AJB": 0, "SF": 100, "DELTA": 6}, local=True,
                        range=[(-20.025, -0.475), ("0.00525ppm", "0.19975ppm")])
    assert same_bits(windows.frequency, x[((x > -20.025) & (x < -0.475)) | ((x > 0.525) & (x < 19.975))])
    assert fit.parameters["RT"] == fit.values["RT"] and fit.parameters["AJB"] == 0
    back = pickle.loads(pickle.dumps(fit))
    assert back.report == fit.report and back.errors == fit.errors and same_bits(back.fitted, fit.fitted)

    # The same fit by cwnmr from the same points in a file prints the same report.
    path = tmp_path / "measured.csv"
    cwnmr.write_spectrum(str(path), x, y)
    done = run_cwnmr("fit", "duolex", str(path), "RT=0.1", "DELTA=5", "AJB=0", "--vary", "RT,DELTA")
    assert done.returncode == 0, done.stderr
    assert done.stdout == fit.report if fit.report.endswith("\n") else done.stdout == fit.report + "\n"


def test_ctrl_c_stops_a_fit():
    x, y = noisy_exchange_spectrum()
    threading.Timer(0.2, _thread.interrupt_main).start()
    start = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        # Far from the truth and never satisfied: it would run for a minute.
        cwnmr.fit("trilex", x, y, vary="VA,VB,VC,JAB,JAC,JBC", start={"VA": -20, "VB": 0, "VC": 20},
                  max_time=60)
    assert time.perf_counter() - start < 10


def cwnmr_message(*args):
    """cwnmr's message for a bad command: its first line of standard error
    (a refused sweep's stands alone, as the window shows it)."""
    done = run_cwnmr(*args)
    assert done.returncode in (1, 2)
    first = done.stderr.splitlines()[0]
    return first.removeprefix("cwnmr: ")


# A bad input each, through the module and through cwnmr: the same message.
BAD = [
    (ValueError, lambda: cwnmr.simulate("trilex", VQ=1), ["trilex", "VQ=1"]),
    (ValueError, lambda: cwnmr.simulate("trilex", JBA=1), ["trilex", "JBA=1"]),
    (ValueError, lambda: cwnmr.simulate("duolex", AJB="abc"), ["duolex", "AJB=abc"]),
    (ValueError, lambda: cwnmr.simulate("polylex", N=7), ["polylex", "N=7"]),
    (ValueError, lambda: cwnmr.simulate("polylex", N=3, V4=650), ["polylex", "N=3", "V4=650"]),
    (ValueError, lambda: cwnmr.simulate("trilex", JAB="0.02ppm", SF=100), ["trilex", "JAB=0.02ppm", "SF=100"]),
    (ValueError, lambda: cwnmr.simulate("duolex", FMIN=10, FMAX=0), ["duolex", "FMIN=10", "FMAX=0"]),
    (ValueError, lambda: cwnmr.simulate("nolex"), ["nolex"]),
    (ValueError, lambda: cwnmr.simulate("trilex", observe="P99"), ["trilex", "--observe", "P99"]),
    (FloatingPointError, lambda: cwnmr.simulate("duolex", RT=0), ["duolex", "RT=0"]),
]


@pytest.mark.parametrize("error,call,args", BAD)
def test_bad_inputs_raise_with_the_programs_message(error, call, args):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value).splitlines()[0] == cwnmr_message(*args)


def test_bad_inputs_of_the_module_itself(tmp_path):
    x, y = noisy_exchange_spectrum()
    cases = [
        (ValueError, lambda: cwnmr.fit("duolex", x, y, vary=["FMIN"]), "FMIN"),
        (ValueError, lambda: cwnmr.fit("duolex", x, y[:-1], vary=["RT"]), "frequencies but"),
        (ValueError, lambda: cwnmr.fit("duolex", x, y, vary=[]), "vary needs at least one key"),
        (ValueError, lambda: cwnmr.fit("duolex", x, y, vary="RT", start=5), "start is a dict"),
        (ValueError, lambda: cwnmr.fit("duolex", x, y, vary="RT", range=5), "range is a window"),
        (ValueError, lambda: cwnmr.fit("duolex", x, y, vary="RT", range=(100, 200)), "No measured point lies in the range 100:200"),
        (ValueError, lambda: cwnmr.simulate("duolex", WO=10**400), "WO: a whole number of 401 digits"),
        (ValueError, lambda: cwnmr.simulate("duolex", VA=[1]), "VA: a value is a number or a text"),
        (ValueError, lambda: cwnmr.simulate("duolex", PENSIZE=3), "option of the plot"),
        (ValueError, lambda: cwnmr.simulate("duolex", threads=0), "--threads needs a whole number"),
        (ValueError, lambda: cwnmr.scan("duolex", "RT", []), "at least one value"),
        (ValueError, lambda: cwnmr.write_spectrum(str(tmp_path / "a.txt"), [1, 2], [1, 2]), "CSV (.csv)"),
        (ValueError, lambda: cwnmr.write_spectrum(str(tmp_path / "a.csv"), [1, 2], [1]), "differ in length"),
        (ValueError, lambda: cwnmr.write_spectrum(str(tmp_path / "a.csv"), [1, 2], [1, np.nan]), "a.csv"),
        (OSError, lambda: cwnmr.read_spectrum(str(tmp_path / "missing.csv")), "Cannot read"),
        (OSError, lambda: cwnmr.write_spectrum(str(tmp_path / "no" / "a.csv"), [1, 2], [1, 2]), "a.csv"),
    ]
    for error, call, fragment in cases:
        with pytest.raises(error, match=None) as raised:
            call()
        assert fragment in str(raised.value), (fragment, str(raised.value))
    assert not (tmp_path / "a.csv").exists()


def test_spectra_round_trip_through_csv_and_jcamp(tmp_path):
    spectrum = cwnmr.simulate("trilex", SF=100)
    csv = str(tmp_path / "s.csv")
    cwnmr.write_spectrum(csv, spectrum.frequency, spectrum.intensity)
    back = cwnmr.read_spectrum(csv)
    assert same_bits(back.frequency, spectrum.frequency) and same_bits(back.intensity, spectrum.intensity)

    jdx = str(tmp_path / "s.jdx")
    cwnmr.write_spectrum(jdx, spectrum.frequency, spectrum.intensity, sf=100, nucleus="1H", title="ABC")
    back = cwnmr.read_spectrum(jdx)
    assert back.sf == 100 and back.nucleus == "1H"
    assert np.allclose(back.frequency, spectrum.frequency, rtol=0, atol=1e-6)
    assert np.max(np.abs(back.intensity - spectrum.intensity)) <= 1e-7 * np.max(np.abs(spectrum.intensity))
    # What cwnmr makes of the file is what the module read.
    done = run_cwnmr("convert", jdx, str(tmp_path / "c.csv"))
    assert done.returncode == 0, done.stderr
    assert same_bits(cwnmr.read_spectrum(str(tmp_path / "c.csv")).intensity, back.intensity)


def test_parameter_files_round_trip_and_match_cwnmr(tmp_path):
    path = str(tmp_path / "p.txt")
    cwnmr.write_parameters(path, "polylex", N=5, EQ="123,45", J14=7.2, observe="SPIN1", title="ethyl")
    read = cwnmr.read_parameters(path)
    assert read.model == "polylex" and read.observe == "SPIN1" and read.title == "ethyl"
    assert read.keys["N"] == 5 and read.keys["EQ"] == "123,45" and read.keys["J14"] == 7.2
    # The file runs in cwnmr as the keys run in the module.
    done = run_cwnmr("polylex", "--params", path, "--csv", "-")
    assert done.returncode == 0, done.stderr
    assert same_bits(cwnmr.simulate("polylex", params=path).intensity, read_csv(done.stdout)[1])
    assert same_bits(cwnmr.simulate("polylex", **read.keys, observe=read.observe).intensity, read_csv(done.stdout)[1])

    # A bad value is refused before anything is written; a bad file names its line.
    with pytest.raises(ValueError, match='JAB: "x" is an invalid float'):
        cwnmr.write_parameters(str(tmp_path / "q.txt"), "trilex", JAB="x")
    assert not (tmp_path / "q.txt").exists()
    with open(path, "a") as f:
        f.write("VA = 1\n")
    with pytest.raises(ValueError, match="p.txt"):
        cwnmr.read_parameters(path)


def test_runs_release_the_interpreter():
    """While a thread runs a sweep, other Python threads go on running.

    Timing two threads against one measures the load of the machine as much
    as the interpreter lock (on a busy machine the pair lacks its second
    core). This check does not depend on the load: the main thread takes the
    time over and over while another thread runs sweeps. Held through a
    sweep, the lock stops the main thread for the whole sweep; released, the
    main thread's readings follow each other within a scheduler's delay,
    milliseconds against a sweep of a few tenths of a second.
    """
    def sweep():
        cwnmr.simulate("trilex", FMIN=550, FMAX=700, FINC=0.02, threads=1)

    sweeps = []

    def work():
        for _ in range(3):
            start = time.perf_counter()
            sweep()
            sweeps.append((start, time.perf_counter()))

    worker = threading.Thread(target=work)
    readings = []
    worker.start()
    while worker.is_alive():
        readings.append(time.perf_counter())
    worker.join()
    readings = np.array(readings)
    for start, end in sweeps:
        inside = readings[(readings > start) & (readings < end)]
        stops = np.diff(np.concatenate(([start], inside, [end])))
        assert stops.max() < 0.5 * (end - start), (stops.max(), end - start)
