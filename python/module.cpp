// The Python module cwnmr: the programs' engine, fit and files for scripts
// and notebooks.
//
// A call is a cwnmr command in other clothes. Its keys become the command
// line's KEY=VALUE texts (a number in the shortest text that reads back to
// the same double, so the value is exact; a text as given, so "7.23ppm" and
// EQ="123,45" read as on the command line) and its options the command's
// options; the one parser checks them, cwnmr's GatherTexts and ValuesOf make
// the values, and engine::Run, engine::RunScan and fitting::FitSpectrum
// compute. A result is therefore the one cwnmr gives for the same inputs, bit
// for bit, and a mistake gets cwnmr's message.
//
// Every exception is caught at the boundary and raised as a Python one:
// ValueError for what the caller gave (a key, a value, a refused sweep, a
// file whose content is wrong), FloatingPointError for an arithmetic fault of
// a run (with the keys that make it likely), OSError for a file that cannot
// be read or written, MemoryError, and RuntimeError for anything else. The
// engine runs with the GIL released, so Python threads run in parallel.
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/run.h"
#include "fitting/fit.h"
#include "fitting/spectrum_fit.h"
#include "formats/formats.h"
#include "models/polylex/solver.h"
#include "python/module.h"
#include "tools/command_line.h"
#include "tools/command_line_parts.h"
#include "tools/fit_io.h"
#include "tools/frequency_axis.h"
#include "tools/outputs.h"
#include "tools/plugins.h"
#include "tools/run_values.h"

namespace cwnmr_python {

std::span<const std::string_view> ProgramNames() {
  static constexpr std::array<std::string_view, 3> kNames{"duolex", "trilex", "polylex"};
  return kNames;
}

const programs::Program& ProgramNamed(std::string_view name) {
  if (name == "duolex") return programs::Duolex();
  if (name == "trilex") return programs::Trilex();
  if (name == "polylex") {
    // The sweep spreads the points over the cores itself; BLAS threads of
    // its own would compete with it (and cwnmr runs BLAS on one thread, so
    // the bits are its).
    static std::once_flag blas;
    std::call_once(blas, polylex::UseSingleThreadedBlas);
    return programs::Polylex();
  }
  throw cwnmr::UsageError{"unknown program \"" + std::string(name) + "\"; the programs are " +
                          std::string(cwnmr::kProgramNames)};
}

namespace {

// Raises the Python exception of a C++ one (see the head of this file).
[[noreturn]] void RaisePython(const std::exception_ptr& error) {
  PyObject* type = PyExc_RuntimeError;
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const cwnmr::UsageError& usage) {
    type = PyExc_ValueError;
    message = usage.message;
  } catch (const py::error_already_set&) {
    throw;
  } catch (const py::builtin_exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    type = PyExc_MemoryError;
  } catch (const engine::ArithmeticError&) {
    type = PyExc_FloatingPointError;
  } catch (const engine::InputOutputError&) {
    type = PyExc_OSError;
  } catch (const engine::InputError&) {
    type = PyExc_ValueError;
  } catch (const engine::ConversionError&) {
    type = PyExc_ValueError;
  } catch (const engine::RunRefused&) {
    type = PyExc_ValueError;
  } catch (const formats::FormatError&) {
    type = PyExc_ValueError;
  } catch (const fitting::VaryError&) {
    type = PyExc_ValueError;
  } catch (const fitting::FitError&) {
    // Data that are not a spectrum, a start outside the bounds or one the
    // run refuses: what the caller gave.
    type = PyExc_ValueError;
  } catch (const std::invalid_argument&) {
    type = PyExc_ValueError;
  } catch (...) {
  }
  if (message.empty()) message = cwnmr::ErrorMessage(error);
  // The line breaks of the window's message boxes (CR LF) as Python's.
  for (std::size_t at = 0; (at = message.find("\r\n", at)) != std::string::npos;) message.erase(at, 1);
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// Calls `body`, turning every C++ exception into a Python one: nothing
// leaves the module as a C++ exception that would end the interpreter.
template <class Body>
auto Guarded(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const py::error_already_set&) {
    throw;
  } catch (...) {
    RaisePython(std::current_exception());
  }
}

void Warn(const std::string& message) {
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

// The text of a key's value on the command line: a number in the shortest
// text that reads back to the same double (a whole number as its digits), a
// text as given.
std::string ValueTextOf(const std::string& key, py::handle value) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (!py::isinstance<py::bool_>(value)) {
    if (PyIndex_Check(value.ptr())) {
      // A whole number as the double nearest to it, as its digits would read.
      const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
      const double nearest = PyLong_AsDouble(whole.ptr());
      if (nearest == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw cwnmr::UsageError{key + ": a whole number of " + std::to_string(py::len(py::str(py::object(whole)))) +
                                " digits is beyond the range of a double"};
      }
      return engine::ShortestValueText(nearest);
    }
    if (PyFloat_Check(value.ptr()) || py::hasattr(value, "__float__")) {
      return engine::ShortestValueText(py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
    }
  }
  throw cwnmr::UsageError{key + ": a value is a number or a text such as \"7.23ppm\", not " +
                          std::string(py::str(py::type::of(value).attr("__name__"))) + " " +
                          std::string(py::repr(value))};
}

// The names in `value`: a text "A,B" or a sequence of texts.
std::string ListText(const char* what, py::handle value) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  std::string text;
  try {
    for (py::handle item : value) {
      if (!py::isinstance<py::str>(item)) throw py::cast_error();
      if (!text.empty()) text += ',';
      text += item.cast<std::string>();
    }
  } catch (const py::error_already_set&) {
    throw cwnmr::UsageError{std::string(what) + " is a text or a list of texts, not " + std::string(py::repr(value))};
  } catch (const py::cast_error&) {
    throw cwnmr::UsageError{std::string(what) + " is a text or a list of texts, not " + std::string(py::repr(value))};
  }
  return text;
}

// The options a run takes besides its keys.
struct RunOptions {
  py::object observe = py::none(), threads = py::none(), params = py::none();
  bool exact = false;
};

// A cwnmr command line: `words` (the command and the program, a fit's
// spectrum), the keys as KEY=VALUE, the options; parsed by cwnmr's parser.
struct Command {
  std::vector<std::string> args;
  cwnmr::CommandLine line;
};

void AddKeys(std::vector<std::string>& args, const py::dict& keys, bool plotOptions) {
  for (const auto& [name, value] : keys) {
    const std::string key = py::str(name);
    // A key as it reaches the parser; nothing of it may read as an option.
    if (key.empty() || key.find('=') != std::string::npos || key.starts_with("-") ||
        (!plotOptions && cwnmr::FindPlotOption(key) != nullptr)) {
      throw cwnmr::UsageError{"unknown key \"" + key + "\"" +
                              (cwnmr::FindPlotOption(key) != nullptr
                                   ? std::string("; it is an option of the plot, which the module does not draw")
                                   : std::string())};
    }
    args.push_back(key + "=" + ValueTextOf(key, value));
  }
}

void AddOptions(std::vector<std::string>& args, const RunOptions& options) {
  if (!options.observe.is_none()) {
    args.push_back("--observe");
    args.push_back(ListText("observe", options.observe));
  }
  if (!options.threads.is_none()) {
    if (py::isinstance<py::bool_>(options.threads) || !PyIndex_Check(options.threads.ptr())) {
      throw cwnmr::UsageError{"threads is a whole number from 1 to 1024 or None (every core), not " +
                              std::string(py::repr(options.threads))};
    }
    args.push_back("--threads");
    args.push_back(py::str(options.threads));
  }
  if (!options.params.is_none()) {
    args.push_back("--params");
    args.push_back(py::str(options.params));
  }
  if (options.exact) args.push_back("--exact");
}

void Parse(Command& command) {
  std::vector<std::string_view> views(command.args.begin(), command.args.end());
  command.line = cwnmr::ParseCommandLine(views, [](std::string_view name) -> const programs::Program& {
    return ProgramNamed(name);
  });
}

// The values cwnmr would run for the command.
struct Values {
  cwnmr::RunTexts texts;
  cwnmr::RunValues run;
};
Values ValuesOf(const cwnmr::CommandLine& line) {
  cwnmr::RunTexts texts = cwnmr::GatherTexts(line);
  cwnmr::RunValues run = cwnmr::ValuesOf(texts, line);
  return {std::move(texts), std::move(run)};
}

// A NumPy array (or anything array-like) of numbers as a vector.
std::vector<double> VectorOf(const char* what, py::handle data) {
  py::array_t<double, py::array::c_style | py::array::forcecast> array;
  try {
    array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(data);
  } catch (const py::error_already_set&) {
  }
  if (!array) {
    PyErr_Clear();
    throw cwnmr::UsageError{std::string(what) + " must be a sequence of numbers, not " + std::string(py::repr(data))};
  }
  if (array.ndim() != 1) {
    throw cwnmr::UsageError{std::string(what) + " must be one-dimensional; it has " + std::to_string(array.ndim()) +
                            " dimensions"};
  }
  return std::vector<double>(array.data(), array.data() + array.size());
}

Spectrum Simulate(const std::string& model, const RunOptions& options, const py::dict& keys) {
  return Guarded([&] {
    Command command{{model}, {}};
    AddKeys(command.args, keys, false);
    AddOptions(command.args, options);
    Parse(command);
    const Values values = ValuesOf(command.line);
    std::optional<engine::RunResult> result;
    {
      py::gil_scoped_release release;
      result = engine::Run(values.run.values, {command.line.threads, {command.line.exact, true}, {}});
    }
    if (!result->Completed()) std::rethrow_exception(result->fault);
    return SpectrumOf(model, std::move(*result));
  });
}

ScanResult Scan(const std::string& model, const std::string& key, py::handle scanValues, const RunOptions& options,
                const py::dict& keys) {
  return Guarded([&] {
    // The values: a text FROM:TO:COUNT[:log] as cwnmr scan takes it (ends
    // in ppm where the key takes them), or the numbers themselves. For
    // numbers the parser sees their smallest and largest: the structures
    // between them have every key the smallest has.
    std::optional<std::vector<double>> given;
    std::string range;
    if (py::isinstance<py::str>(scanValues)) {
      range = scanValues.cast<std::string>();
    } else {
      given = VectorOf("the values of a scan", scanValues);
      if (given->empty()) throw cwnmr::UsageError{"a scan needs at least one value"};
      for (std::size_t i = 0; i < given->size(); ++i) {
        if (!std::isfinite((*given)[i])) {
          throw cwnmr::UsageError{"the values of a scan are finite numbers; value " + std::to_string(i + 1) + " is " +
                                  engine::ShortestValueText((*given)[i])};
        }
      }
      const auto [low, high] = std::minmax_element(given->begin(), given->end());
      range = engine::ShortestValueText(*low) + ":" + engine::ShortestValueText(*high) + ":2";
    }
    Command command{{"scan", model, key + "=" + range}, {}};
    AddKeys(command.args, keys, false);
    AddOptions(command.args, options);
    Parse(command);
    const Values values = ValuesOf(command.line);
    const double sf = engine::SpectrometerFrequency(values.run.values);
    std::vector<double> runValues;
    if (given) {
      runValues = std::move(*given);
    } else {
      const cwnmr::ScanRange inHertz = cwnmr::ScanInHertz(*command.line.scan, sf);
      runValues = engine::ScanValues(inHertz.from, inHertz.to, inHertz.count, inHertz.logarithmic);
    }
    engine::ScanOptions scanOptions;
    scanOptions.threads = command.line.threads;
    scanOptions.solve.exact = command.line.exact;
    std::vector<engine::ScanRun> runs;
    {
      py::gil_scoped_release release;
      runs = engine::RunScan(values.run.values, key, runValues, scanOptions);
    }

    ScanResult scan;
    scan.model = model;
    scan.key = key;
    scan.values = ArrayOf(std::vector<double>(runValues));
    std::vector<formats::ScanSpectrum> shared;
    std::vector<double> completed;
    std::exception_ptr firstFailure;
    for (engine::ScanRun& run : runs) {
      if (run.Completed()) {
        shared.push_back({run.valueText, run.result->frequency, run.result->intensity, {}});
        completed.push_back(run.value);
      }
    }
    const bool oneSweep = !shared.empty() && formats::SharesOneSweep(shared);
    if (oneSweep) {
      const std::size_t points = shared.front().x.size();
      py::array_t<double> stack({static_cast<py::ssize_t>(shared.size()), static_cast<py::ssize_t>(points)});
      double* out = stack.mutable_data();
      for (std::size_t row = 0; row < shared.size(); ++row) {
        std::memcpy(out + row * points, shared[row].y.data(), points * sizeof(double));
      }
      scan.frequency = ArrayOf(std::vector<double>(shared.front().x.begin(), shared.front().x.end()));
      scan.intensity = stack;
    } else {
      scan.frequency = py::none();
      scan.intensity = py::none();
    }
    shared.clear();
    scan.completed = ArrayOf(std::move(completed));
    for (engine::ScanRun& run : runs) {
      ScanRun entry;
      entry.value = run.value;
      entry.value_text = run.valueText;
      if (run.Completed()) {
        entry.spectrum = py::cast(SpectrumOf(model, std::move(*run.result)));
        entry.failure = py::none();
      } else {
        const std::string message = run.error ? cwnmr::ErrorMessage(run.error) : run.failure;
        entry.spectrum = py::none();
        entry.failure = py::str(message);
        if (!firstFailure) firstFailure = run.error;
        // As cwnmr reports a failed run and goes on with the others.
        Warn(key + "=" + run.valueText + ": " + message);
      }
      scan.runs.append(py::cast(std::move(entry)));
    }
    if (scan.completed.size() == 0) {
      if (firstFailure) std::rethrow_exception(firstFailure);
      throw engine::Error("no run of the scan completed");
    }
    return scan;
  });
}

// The errors of the fitted values, NaN where the report gives none.
double ErrorOf(const fitting::FittedValue& value, const fitting::FitResult& result) {
  return value.error && result.ExplainsData() ? *value.error : std::nan("");
}

// Ceres Solver's own diagnoses are kept off standard error while any fit
// runs (the fit reports what went wrong in its errors); glog's threshold is
// the process's, so it is put back when the last fit of the process's
// threads ends.
class QuietWhileFitting {
 public:
  QuietWhileFitting() {
    const std::lock_guard lock(mutex_);
    if (count_++ == 0) quiet_.emplace();
  }
  ~QuietWhileFitting() {
    const std::lock_guard lock(mutex_);
    if (--count_ == 0) quiet_.reset();
  }

 private:
  static inline std::mutex mutex_;
  static inline int count_ = 0;
  static inline std::optional<fitting::QuietSolverLog> quiet_;
};

struct FitArguments {
  py::object vary, start, range, maxTime, maxEvaluations;
  bool baseline = false, local = false;
};

// A window LO:HI of `range`: a pair of frequencies, each a number (Hz) or a
// text ("7.2ppm", "2700Hz").
std::string RangeText(py::handle window) {
  if (py::isinstance<py::str>(window)) return window.cast<std::string>();
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(window);
  if (!py::isinstance<py::sequence>(window) || pair.size() != 2) {
    throw cwnmr::UsageError{"a range is (LO, HI), each in Hz or a text such as \"7.2ppm\", or \"LO:HI\"; not " +
                            std::string(py::repr(window))};
  }
  return ValueTextOf("range", pair[0]) + ":" + ValueTextOf("range", pair[1]);
}

FitResult Fit(const std::string& model, py::handle frequency, py::handle intensity, const FitArguments& arguments,
              const RunOptions& options) {
  return Guarded([&] {
    // The measured points stand where cwnmr names its file.
    constexpr std::string_view kSpectrum = "the spectrum";
    Command command{{"fit", model, std::string(kSpectrum)}, {}};
    if (!arguments.start.is_none()) {
      if (!py::isinstance<py::dict>(arguments.start)) {
        throw cwnmr::UsageError{"start is a dict of keys and their start values, not " +
                                std::string(py::repr(arguments.start))};
      }
      AddKeys(command.args, arguments.start.cast<py::dict>(), false);
    }
    const std::string vary = ListText("vary", arguments.vary);
    if (vary.empty()) throw cwnmr::UsageError{"vary needs at least one key"};
    command.args.insert(command.args.end(), {"--vary", vary});
    if (!arguments.range.is_none()) {
      if (!py::isinstance<py::str>(arguments.range) && !py::isinstance<py::sequence>(arguments.range)) {
        throw cwnmr::UsageError{"range is a window (LO, HI) or \"LO:HI\", or a list of windows; not " +
                                std::string(py::repr(arguments.range))};
      }
      // One window: "LO:HI", or (LO, HI) of numbers or texts; else a list of windows.
      const auto windowEnd = [](py::handle end) { return py::isinstance<py::str>(end) || !py::isinstance<py::sequence>(end); };
      const bool one = py::isinstance<py::str>(arguments.range) ||
                       (py::len(arguments.range) == 2 && windowEnd(arguments.range[py::int_(0)]));
      if (one) {
        command.args.insert(command.args.end(), {"--range", RangeText(arguments.range)});
      } else {
        for (py::handle window : arguments.range) command.args.insert(command.args.end(), {"--range", RangeText(window)});
      }
    }
    if (arguments.baseline) command.args.push_back("--baseline");
    if (arguments.local) command.args.push_back("--local");
    if (!arguments.maxTime.is_none()) {
      command.args.insert(command.args.end(), {"--max-time", ValueTextOf("max_time", arguments.maxTime)});
    }
    if (!arguments.maxEvaluations.is_none()) {
      command.args.insert(command.args.end(),
                          {"--max-evaluations", ValueTextOf("max_evaluations", arguments.maxEvaluations)});
    }
    AddOptions(command.args, options);
    Parse(command);
    const cwnmr::CommandLine& line = command.line;
    const Values values = ValuesOf(line);
    fitting::MeasuredData data{VectorOf("frequency", frequency), VectorOf("intensity", intensity)};
    const double sf = engine::SpectrometerFrequency(values.run.values);

    std::optional<fitting::FitResult> result;
    std::string report;
    std::vector<std::string> notes;
    // Ctrl-C (or a signal handler's exception) stops the fit at its next
    // report: Python's handlers run on the main thread, which is the
    // fitting thread when the fit was called there.
    std::atomic<bool> cancel = false;
    std::optional<py::error_already_set> interrupted;
    const auto checkSignals = [&](const fitting::FitProgress&) {
      const py::gil_scoped_acquire acquire;
      if (!interrupted && PyErr_CheckSignals() != 0) {
        interrupted.emplace();  // takes the exception the handler raised
        cancel = true;
      }
    };
    try {
      py::gil_scoped_release release;
      const QuietWhileFitting quiet;
      // Keys that cannot vary are told before anything is computed.
      fitting::ResolveVary(values.run.values, line.fit.vary);
      fitting::FitOptions fitOptions = cwnmr::FitOptionsOf(line);
      fitOptions.progress = checkSignals;
      fitOptions.cancel = &cancel;
      for (const engine::FrequencyRangeText& text : line.fit.ranges) {
        const cwnmr::HertzRange window = cwnmr::RangeInHertz(text, data.x, kSpectrum, sf);
        if (!window.note.empty()) notes.push_back(window.note);
        fitOptions.ranges.push_back({window.low, window.high});
      }
      result = fitting::FitSpectrum(values.run.values, data, line.fit.vary, fitOptions);
      report = fitting::FormatFitReport(*result);
    } catch (const fitting::FitCancelled&) {
      if (interrupted) throw std::move(*interrupted);
      throw;
    }
    for (const std::string& note : notes) Warn(note);

    FitResult fit;
    fit.model = model;
    std::vector<const fitting::FittedValue*> fitted;
    for (const fitting::FittedValue& value : result->parameters) fitted.push_back(&value);
    fitted.push_back(&result->scale);
    if (result->baseline) fitted.push_back(&*result->baseline);
    std::vector<double> errors;
    for (const fitting::FittedValue* value : fitted) {
      const std::string key = value == &result->scale ? "scale" : value == &*result->baseline ? "baseline" : value->key;
      fit.values[py::str(key)] = value->value;
      errors.push_back(ErrorOf(*value, *result));
      fit.errors[py::str(key)] = std::isnan(errors.back()) ? py::object(py::none()) : py::float_(errors.back());
    }
    const std::size_t n = result->correlationNames.size();
    for (const std::string& name : result->correlationNames) fit.correlation_names.append(name);
    py::array_t<double> correlation({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    py::array_t<double> covariance({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    auto c = correlation.mutable_unchecked<2>();
    auto v = covariance.mutable_unchecked<2>();
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const double r = result->correlation[i][j];
        c(i, j) = r;
        v(i, j) = i < errors.size() && j < errors.size() ? r * errors[i] * errors[j] : std::nan("");
      }
    }
    fit.correlation = correlation;
    fit.covariance = covariance;
    fit.rms = result->rms;
    fit.start_rms = result->startRms;
    fit.noise = result->noise;
    fit.points = result->points;
    fit.evaluations = result->evaluations;
    fit.explains_data = result->ExplainsData();
    fit.converged = result->Converged();
    fit.stopped = result->stopped.empty() ? py::object(py::none()) : py::str(result->stopped);
    fit.parameters = ParametersOf(fitting::WithFittedValues(values.run.values, *result));
    fit.frequency = ArrayOf(std::move(result->x));
    fit.measured = ArrayOf(std::move(result->measured));
    fit.fitted = ArrayOf(std::move(result->fitted));
    fit.report = std::move(report);
    return fit;
  });
}

MeasuredSpectrum ReadSpectrum(const std::string& path, std::optional<int> column) {
  return Guarded([&] {
    std::optional<formats::MeasuredSpectrum> read;
    {
      py::gil_scoped_release release;
      read = formats::ReadSpectrumFile(path, {column});
    }
    if (!read->note.empty()) Warn(path + ": " + read->note);
    MeasuredSpectrum spectrum;
    spectrum.sf = read->spectrometerFrequency;
    spectrum.nucleus = read->nucleus;
    spectrum.note = read->note;
    spectrum.frequency = ArrayOf(std::move(read->x));
    spectrum.intensity = ArrayOf(std::move(read->y));
    return spectrum;
  });
}

void WriteSpectrum(const std::string& path, py::handle x, py::handle y, py::object format, py::object title,
                   double sf, const std::string& nucleus) {
  Guarded([&] {
    std::optional<formats::SpectrumFileType> type;
    if (format.is_none()) {
      type = formats::SpectrumFileTypeOf(path);
    } else {
      const std::string name = py::str(format);
      if (name == "csv") type = formats::SpectrumFileType::Csv;
      if (name == "jcamp") type = formats::SpectrumFileType::Jcamp;
      if (!type) throw cwnmr::UsageError{"format is \"csv\" or \"jcamp\", not \"" + name + "\""};
    }
    if (!type) {
      throw cwnmr::UsageError{"write_spectrum writes CSV (.csv) or JCAMP-DX (.jdx, .dx, .jcamp), not \"" + path +
                              "\"; or give format=\"csv\" or \"jcamp\""};
    }
    std::vector<double> xs = VectorOf("x", x), ys = VectorOf("y", y);
    if (xs.size() != ys.size()) {
      throw cwnmr::UsageError{"x and y differ in length: " + std::to_string(xs.size()) + " and " +
                              std::to_string(ys.size()) + " values"};
    }
    formats::JcampSpectrum jcamp;
    if (*type == formats::SpectrumFileType::Jcamp) {
      jcamp.title = title.is_none() ? std::filesystem::path(path).filename().string() : std::string(py::str(title));
      jcamp.origin = "cwnmr (Python)";
      jcamp.spectrometerFrequency = sf;
      jcamp.nucleus = nucleus;
    }
    py::gil_scoped_release release;
    std::string content;
    try {
      if (*type == formats::SpectrumFileType::Csv) {
        content = formats::SpectrumCsv(xs, ys);
      } else {
        jcamp.x = std::move(xs);
        jcamp.y = std::move(ys);
        content = formats::WriteJcamp(jcamp);
      }
    } catch (const formats::FormatError& error) {
      // What the writer refuses (a value that is not finite, more points
      // than the reader takes), named with the file it would have gone to.
      throw formats::FormatError(path + ": " + error.what());
    }
    formats::WriteFileAtomically(path, content);
  });
}

// The program whose parameter file `content` is, from its first line
// ("# trilex parameters, version 2"); the first program when it names none,
// whose reader then says what is wrong with the line.
std::string ProgramOfFile(std::string_view content) {
  for (std::string_view name : ProgramNames()) {
    if (content.starts_with("# " + std::string(name) + " parameters")) return std::string(name);
  }
  return std::string(ProgramNames().front());
}

ParameterFile ReadParameters(const std::string& path, py::object model) {
  return Guarded([&] {
    std::string content;
    {
      py::gil_scoped_release release;
      content = formats::ReadFileWhole(path, formats::kParameterFileLimit);
    }
    const std::string name = model.is_none() ? ProgramOfFile(content) : std::string(py::str(model));
    const programs::Program& program = ProgramNamed(name);
    const engine::Model& described = program.model();
    const formats::ParameterSet file = formats::ParseParameterFile(content, path, formats::SchemaOf(described));
    // The file's texts over the model's defaults, read as cwnmr --params
    // reads them: the values of the keys the file gives.
    cwnmr::CommandLine line;
    line.program = &program;
    line.paramsPath = path;
    const Values values = ValuesOf(line);
    ParameterFile result;
    result.model = name;
    const py::dict all = ParametersOf(values.run.values);
    for (const auto& [key, text] : file.values) {
      result.texts[py::str(key)] = text;
      if (all.contains(key)) result.keys[py::str(key)] = all[py::str(key)];
    }
    const auto optional = [](const std::optional<std::string>& text) {
      return text ? py::object(py::str(*text)) : py::object(py::none());
    };
    result.title = optional(file.title);
    result.x_label = optional(file.xLabel);
    result.y_label = optional(file.yLabel);
    result.observe = file.observe ? py::object(py::str(engine::ObservationText(*file.observe))) : py::object(py::none());
    return result;
  });
}

void WriteParameters(const std::string& path, const std::string& model, py::object observe, py::object title,
                     py::object xLabel, py::object yLabel, const py::dict& keys) {
  Guarded([&] {
    Command command{{model}, {}};
    AddKeys(command.args, keys, true);
    RunOptions options;
    options.observe = observe;
    AddOptions(command.args, options);
    Parse(command);
    Values values = ValuesOf(command.line);  // refuses what a run would refuse
    if (!title.is_none()) values.texts.title = py::str(title);
    if (!xLabel.is_none()) values.texts.xLabel = py::str(xLabel);
    if (!yLabel.is_none()) values.texts.yLabel = py::str(yLabel);
    const std::string content =
        formats::FormatParameterFile(formats::SchemaOf(command.line.program->model()), cwnmr::ParameterFileOf(values.texts));
    py::gil_scoped_release release;
    formats::WriteFileAtomically(path, content);
  });
}

}  // namespace
}  // namespace cwnmr_python

PYBIND11_MODULE(cwnmr, m) {
  using namespace cwnmr_python;
  // Each function's docstring starts with its signature, written for Python.
  py::options options;
  options.disable_function_signatures();
  m.doc() =
      "The engine of duolex, trilex and polylex: continuous-wave NMR spectra of coupled spins-1/2, scans, fits "
      "and the programs' files.\n\n"
      "Every call takes the model's keys as they are spelled everywhere (upper case: VA=612.5, JAB=7.1, "
      "N=5, EQ=\"123,45\"); lower-case names are options. A key's value is a number (taken exactly) or a text as "
      "the cwnmr command line takes it (\"7.23ppm\" for a place on the axis, read at SF). The results are those "
      "of `cwnmr` for the same inputs, bit for bit. Mistakes raise ValueError with the program's message, "
      "arithmetic faults of a run FloatingPointError, files that cannot be read or written OSError. Runs, scans "
      "and fits release the GIL.\n\n"
      "polylex runs OpenBLAS on the calling thread (its sweeps use the cores themselves): using it sets the "
      "process's OpenBLAS to one thread, as cwnmr does.";
  // The results are NumPy arrays: without NumPy the module says so at once.
  py::module_::import("numpy");
  BindResults(m);

  static const std::string simulateDoc = KeysDoc(
      "simulate(model, *, observe=None, threads=None, exact=False, params=None, **keys) -> Spectrum\n\n"
      "One run of the model's sweep FMIN ... FMAX in steps of FINC, as `cwnmr MODEL KEY=VALUE ...` runs it.\n\n"
      "observe: None (the model's default), \"none\", density-matrix elements \"P11,P22,P58Im\" (or a list), "
      "\"SPIN2\" (polylex: one spin's magnetisation). threads: of the sweep, None for every core (the bits are "
      "the same for any number). exact: polylex solves every point densely. params: a parameter file applied "
      "before the keys.");
  m.def(
      "simulate",
      [](const std::string& model, py::object observe, py::object threads, bool exact, py::object params,
         py::kwargs keys) {
        RunOptions options{observe, threads, params, exact};
        return Simulate(model, options, keys);
      },
      py::arg("model"), py::kw_only(), py::arg("observe") = py::none(), py::arg("threads") = py::none(),
      py::arg("exact") = false, py::arg("params") = py::none(), simulateDoc.c_str());

  static const std::string scanDoc = KeysDoc(
      "scan(model, key, values, *, observe=None, threads=None, exact=False, params=None, **keys) -> ScanResult\n\n"
      "One run for each value of `key`, all at once on the cores, as `cwnmr scan` runs them. values: the "
      "numbers, or a text \"FROM:TO:COUNT[:log]\" as cwnmr scan takes it. A run that fails is reported (a "
      "warning, and its ScanRun's failure) and the others go on; when none completes, its error is raised.");
  m.def(
      "scan",
      [](const std::string& model, const std::string& key, py::object values, py::object observe, py::object threads,
         bool exact, py::object params, py::kwargs keys) {
        RunOptions options{observe, threads, params, exact};
        return Scan(model, key, values, options, keys);
      },
      py::arg("model"), py::arg("key"), py::arg("values"), py::kw_only(), py::arg("observe") = py::none(),
      py::arg("threads") = py::none(), py::arg("exact") = false, py::arg("params") = py::none(), scanDoc.c_str());

  static const std::string fitDoc = KeysDoc(
      "fit(model, frequency, intensity, vary, *, start=None, baseline=False, range=None, local=False, "
      "max_time=None, max_evaluations=None, observe=None, threads=None, params=None) -> FitResult\n\n"
      "Fits the model's spectrum to the measured one (frequency in Hz, intensity), as `cwnmr fit` does: "
      "scale * simulation (+ baseline) by least squares, coarse to fine from several starts. vary: the keys to "
      "vary (a list, or \"RT,DELTA\"); start: any keys' start values, varied or fixed (a dict); range: a "
      "window (LO, HI) or \"LO:HI\" (Hz, or ppm texts), or a list of windows; local: refine from the start "
      "only. The result's report is the text cwnmr fit prints.");
  m.def(
      "fit",
      [](const std::string& model, py::object frequency, py::object intensity, py::object vary, py::object start,
         bool baseline, py::object range, bool local, py::object maxTime, py::object maxEvaluations,
         py::object observe, py::object threads, py::object params) {
        FitArguments arguments{vary, start, range, maxTime, maxEvaluations, baseline, local};
        RunOptions options{observe, threads, params, false};
        return Fit(model, frequency, intensity, arguments, options);
      },
      py::arg("model"), py::arg("frequency"), py::arg("intensity"), py::arg("vary"), py::kw_only(),
      py::arg("start") = py::none(), py::arg("baseline") = false, py::arg("range") = py::none(),
      py::arg("local") = false, py::arg("max_time") = py::none(), py::arg("max_evaluations") = py::none(),
      py::arg("observe") = py::none(), py::arg("threads") = py::none(), py::arg("params") = py::none(),
      fitDoc.c_str());

  m.def("models", &ModelsDescription,
        "models() -> dict\n\nEvery model by name: its parameters by key (unit, meaning, default, bounds, role, "
        "whether a fit may vary it) and the density-matrix elements it can observe.");

  m.def("read_spectrum", &ReadSpectrum, py::arg("path"), py::kw_only(), py::arg("column") = py::none(),
        "read_spectrum(path, *, column=None) -> MeasuredSpectrum\n\nA measured spectrum: CSV or text columns, "
        "or JCAMP-DX, in Hz (ppm files converted at their spectrometer frequency). column: the Y column of a "
        "table with more than two.");
  m.def("write_spectrum", &WriteSpectrum, py::arg("path"), py::arg("x"), py::arg("y"), py::kw_only(),
        py::arg("format") = py::none(), py::arg("title") = py::none(), py::arg("sf") = 0.0,
        py::arg("nucleus") = "",
        "write_spectrum(path, x, y, *, format=None, title=None, sf=0.0, nucleus=\"\")\n\nWrites x (Hz) and y as "
        "CSV (every number read back bit for bit) or JCAMP-DX, by format (\"csv\", \"jcamp\") or the file's "
        "extension; whole or not at all. sf (MHz) and nucleus go into JCAMP-DX for a ppm axis.");
  m.def("read_parameters", &ReadParameters, py::arg("path"), py::kw_only(), py::arg("model") = py::none(),
        "read_parameters(path, *, model=None) -> ParameterFile\n\nA parameter file of one of the programs (the "
        "program from its first line unless given), read strictly.");
  static const std::string writeParametersDoc =
      KeysDoc("write_parameters(path, model, *, observe=None, title=None, x_label=None, y_label=None, **keys)\n\n"
              "Writes the model's parameter file: every key at its default unless given (plot options PENSIZE "
              "... too), whole or not at all. Values a run would refuse are refused.");
  m.def(
      "write_parameters",
      [](const std::string& path, const std::string& model, py::object observe, py::object title, py::object xLabel,
         py::object yLabel, py::kwargs keys) { WriteParameters(path, model, observe, title, xLabel, yLabel, keys); },
      py::arg("path"), py::arg("model"), py::kw_only(), py::arg("observe") = py::none(),
      py::arg("title") = py::none(), py::arg("x_label") = py::none(), py::arg("y_label") = py::none(),
      writeParametersDoc.c_str());
  m.def("_stub", &StubText, "The text of the type stub cwnmr.pyi.");
}
