// The results of the module as Python objects: NumPy arrays that own the
// engine's vectors, dicts of values by key, and the result classes.
#include <cstring>
#include <memory>
#include <utility>

#include "engine/conversions.h"
#include "python/module.h"

namespace cwnmr_python {

// Moves the vector into one on the heap and lets a capsule own it, so the array points at that
// vector's buffer without copying any element, and the buffer lives until NumPy drops the array.
// An empty vector gives a zero-length array.
py::array_t<double> ArrayOf(std::vector<double>&& values) {
  // The move keeps the buffer, so the pointer taken on the next lines is the one the array will
  // read.
  auto owner = std::make_unique<std::vector<double>>(std::move(values));
  const auto size = static_cast<py::ssize_t>(owner->size());
  // The pointer stays valid because nothing resizes the vector after this point.
  double* data = owner->data();
  // The capsule's destructor deletes the heap vector. It runs when the array, whose base the
  // capsule becomes, is collected.
  py::capsule capsule(owner.get(), [](void* p) { delete static_cast<std::vector<double>*>(p); });
  // Up to here the unique_ptr still frees the vector if building the capsule throws. Releasing it
  // earlier would leave nothing to free it in that case.
  owner.release();  // the capsule owns it now
  // One dimension of size elements with a stride of one double, so the array is contiguous.
  // Passing the capsule as base means the array neither copies the data nor frees it itself.
  return py::array_t<double>({size}, {static_cast<py::ssize_t>(sizeof(double))}, data, capsule);
}

// Walks the model's parameters in their declared order, so the dict's insertion order is the
// model's order. Each value is converted by its quantity, which lets the dict be passed back as
// keys.
py::dict ParametersOf(const engine::ParameterSet& values) {
  py::dict dict;
  for (const engine::Parameter& parameter : values.GetModel().Parameters()) {
    // Keys that do not exist for this run's structure are left out, not given a default, so
    // feeding the dict back names no key the structure lacks.
    if (!values.Exists(parameter)) continue;
    // A key that follows another without a value of its own (site B's
    // shifts) is given the value the run used, which gives the same run.
    const double value = engine::ValueInUse(values, parameter);
    // The static_cast truncates toward zero, so a count held as 3.0 becomes the int 3.
    if (parameter.quantity == engine::Quantity::Count) {
      dict[py::str(parameter.key)] = py::int_(static_cast<long long>(value));
    } else if (parameter.quantity == engine::Quantity::Groups || parameter.quantity == engine::Quantity::Permutation) {
      dict[py::str(parameter.key)] = py::str(engine::ValueText(parameter, value));
    } else {
      dict[py::str(parameter.key)] = py::float_(value);
    }
  }
  return dict;
}

namespace {

// The estimated error in polylex's report line ("pole expansion, estimated
// error 7.4e-14 of the largest |signal|, ..."), None where it has none.
py::object ErrorEstimate(std::string_view report) {
  // Takes the text after the lead up to the first space or comma. For "..., estimated error
  // 7.4e-14 of the largest |signal|" this cuts "7.4e-14" and returns 7.4e-14.
  constexpr std::string_view kLead = "estimated error ";
  const auto at = report.find(kLead);
  if (at == std::string_view::npos) return py::none();
  std::string_view number = report.substr(at + kLead.size());
  // When the number ends the report, find_first_of gives npos and substr(0, npos) keeps the whole
  // rest.
  number = number.substr(0, number.find_first_of(" ,"));
  const engine::ParsedNumber parsed = engine::ParseDecimal(number);
  // A number that does not parse gives None instead of raising, so a spectrum is still built.
  if (parsed.status != engine::NumberStatus::Ok) return py::none();
  return py::float_(parsed.value);
}

// Empty text becomes None, so method and solver_report are None for runs that leave them empty.
py::object TextOrNone(const std::string& text) { return text.empty() ? py::object(py::none()) : py::str(text); }

}  // namespace

// Parameters, observation and report are read before the two vectors are moved out. The moves
// affect only result.frequency and result.intensity, so the earlier reads are unaffected.
Spectrum SpectrumOf(std::string model, engine::RunResult&& result) {
  Spectrum spectrum;
  spectrum.model = std::move(model);
  spectrum.parameters = ParametersOf(result.values);
  spectrum.observe = engine::ObservationText(result.values.observation);
  spectrum.method = TextOrNone(result.method);
  spectrum.solver_report = TextOrNone(result.report);
  // Parsed from the same line that solver_report keeps whole. It is None when the report is empty
  // or lacks "estimated error".
  spectrum.error_estimate = ErrorEstimate(result.report);
  spectrum.frequency = ArrayOf(std::move(result.frequency));
  spectrum.intensity = ArrayOf(std::move(result.intensity));
  return spectrum;
}

// Every result pickles, so that it can cross to another process (a worker
// of a process pool or of a distributed scheduler) whole.
void BindResults(py::module_& m) {
  // Every attribute is read-only. Pickling turns the eight fields into a tuple in declaration
  // order, and unpickling rebuilds the struct by aggregate initialization in that same order, so
  // the two lambdas and the struct's member order must stay in step.
  py::class_<Spectrum>(m, "Spectrum", "The spectrum of one run.")
      .def_readonly("model", &Spectrum::model, "The model's name.")
      .def_readonly("frequency", &Spectrum::frequency, "The points of the sweep, Hz (NumPy array).")
      .def_readonly("intensity", &Spectrum::intensity, "The observed signal at each point (NumPy array).")
      .def_readonly("parameters", &Spectrum::parameters,
                    "What the run used: every key that exists for its structure, by key.")
      .def_readonly("observe", &Spectrum::observe, "The observation: \"default\", \"P11,P22\", \"SPIN2\".")
      .def_readonly("method", &Spectrum::method, "How polylex solved the points; None for duolex and trilex.")
      .def_readonly("error_estimate", &Spectrum::error_estimate,
                    "polylex: the solver's estimated error relative to the largest |signal|; None elsewhere "
                    "and for a dense solve.")
      .def_readonly("solver_report", &Spectrum::solver_report, "polylex: the solver's report line; else None.")
      .def("__repr__", [](const Spectrum& s) {
        // The array's size is its number of elements, the points of the sweep.
        return "<cwnmr.Spectrum " + s.model + ": " + std::to_string(s.frequency.size()) + " points>";
      })
      .def(py::pickle(
          [](const Spectrum& s) {
            // Position in this tuple is what the setstate lambda below relies on: model at 0
            // through solver_report at 7.
            return py::make_tuple(s.model, s.frequency, s.intensity, s.parameters, s.observe, s.method,
                                  s.error_estimate, s.solver_report);
          },
          [](const py::tuple& t) {
            // Items 5 to 7 stay plain py::object, so a pickled None comes back as None rather than
            // failing a cast.
            return Spectrum{t[0].cast<std::string>(), t[1].cast<py::array_t<double>>(),
                            t[2].cast<py::array_t<double>>(), t[3].cast<py::dict>(), t[4].cast<std::string>(),
                            t[5], t[6], t[7]};
          }));

  py::class_<ScanRun>(m, "ScanRun", "One run of a scan.")
      .def_readonly("value", &ScanRun::value)
      .def_readonly("value_text", &ScanRun::value_text, "The value as the scan names it.")
      .def_readonly("spectrum", &ScanRun::spectrum, "The run's Spectrum, or None when it failed.")
      .def_readonly("failure", &ScanRun::failure, "Why the run failed, or None.")
      .def("__repr__", [](const ScanRun& r) {
        // Appends " (failed)" only when failure is not None, for example "<cwnmr.ScanRun 1.5
        // (failed)>".
        return "<cwnmr.ScanRun " + r.value_text + (r.failure.is_none() ? std::string() : " (failed)") + ">";
      })
      .def(py::pickle([](const ScanRun& r) { return py::make_tuple(r.value, r.value_text, r.spectrum, r.failure); },
                      [](const py::tuple& t) {
                        // spectrum stays an object: a Spectrum inside it pickles through
                        // Spectrum's own pickle, and None stays None.
                        return ScanRun{t[0].cast<double>(), t[1].cast<std::string>(), t[2], t[3]};
                      }));

  py::class_<ScanResult>(m, "ScanResult", "A scan through one key.")
      .def_readonly("model", &ScanResult::model)
      .def_readonly("key", &ScanResult::key)
      .def_readonly("values", &ScanResult::values, "Every value of the scan, in order.")
      .def_readonly("runs", &ScanResult::runs, "A ScanRun for each value.")
      .def_readonly("frequency", &ScanResult::frequency,
                    "The sweep the completed runs share (Hz), or None when the scan runs through the sweep "
                    "itself and each run has its own (see runs).")
      .def_readonly("intensity", &ScanResult::intensity,
                    "The completed runs' spectra stacked (runs x points), or None as frequency.")
      .def_readonly("completed", &ScanResult::completed, "The values of the rows of intensity.")
      .def("__repr__", [](const ScanResult& s) {
        // completed holds only the runs that finished. With five values and two failures this
        // reads "3 of 5 runs".
        return "<cwnmr.ScanResult " + s.model + " " + s.key + ": " + std::to_string(s.completed.size()) + " of " +
               std::to_string(s.values.size()) + " runs>";
      })
      .def(py::pickle(
          [](const ScanResult& s) {
            // frequency and intensity may be None when the sweeps differ. They travel as objects
            // and come back the same.
            return py::make_tuple(s.model, s.key, s.values, s.runs, s.frequency, s.intensity, s.completed);
          },
          [](const py::tuple& t) {
            // The arguments follow ScanResult's member order: model, key, values, runs, frequency,
            // intensity, completed.
            return ScanResult{t[0].cast<std::string>(), t[1].cast<std::string>(), t[2].cast<py::array_t<double>>(),
                              t[3].cast<py::list>(), t[4], t[5], t[6].cast<py::array_t<double>>()};
          }));

  py::class_<FitResult>(m, "FitResult", "A fit of a model's spectrum to a measured one.")
      .def_readonly("model", &FitResult::model)
      .def_readonly("values", &FitResult::values,
                    "The fitted values by key: the varied keys, \"scale\", and \"baseline\" when fitted.")
      .def_readonly("errors", &FitResult::errors,
                    "Their standard errors by key; None where the report says \"not determined\" or \"not "
                    "meaningful\" (a fit that does not explain the data).")
      .def_readonly("correlation_names", &FitResult::correlation_names,
                    "The keys of the rows and columns of correlation and covariance.")
      .def_readonly("correlation", &FitResult::correlation,
                    "The correlation matrix the fit reports (NaN in the row and column of a value not "
                    "determined).")
      .def_readonly("covariance", &FitResult::covariance,
                    "correlation[i, j] * error_i * error_j: the covariance of the fitted values, NaN where an "
                    "error is None.")
      .def_readonly("rms", &FitResult::rms, "The rms residual at the solution, in the measured units.")
      .def_readonly("start_rms", &FitResult::start_rms, "The same for the start values.")
      .def_readonly("noise", &FitResult::noise, "The noise the measured points show (standard deviation).")
      .def_readonly("points", &FitResult::points)
      .def_readonly("evaluations", &FitResult::evaluations, "Spectra simulated.")
      .def_readonly("explains_data", &FitResult::explains_data,
                    "Whether the residual is the noise of the measured points: the errors mean something "
                    "only then.")
      .def_readonly("converged", &FitResult::converged)
      .def_readonly("stopped", &FitResult::stopped, "Why the search stopped before it converged, or None.")
      .def_readonly("frequency", &FitResult::frequency, "The points fitted, Hz (the range applied).")
      .def_readonly("measured", &FitResult::measured, "The measured intensity there.")
      .def_readonly("fitted", &FitResult::fitted, "scale * simulation + baseline there.")
      .def_readonly("parameters", &FitResult::parameters,
                    "Every key of the start with the fitted values put in, for simulate().")
      .def_readonly("report", &FitResult::report, "The report, as cwnmr fit prints it.")
      .def("__repr__", [](const FitResult& f) { return "<cwnmr.FitResult " + f.model + ">\n" + f.report; })
      .def("__str__", [](const FitResult& f) { return f.report; })
      .def(py::pickle(
          [](const FitResult& f) {
            // The seven scalars are packed into one inner tuple at index 6, so the outer tuple has
            // thirteen items. The setstate lambda reads them at those same positions.
            return py::make_tuple(f.model, f.values, f.errors, f.correlation_names, f.correlation, f.covariance,
                                  py::make_tuple(f.rms, f.start_rms, f.noise, f.points, f.evaluations,
                                                 f.explains_data, f.converged),
                                  f.stopped, f.frequency, f.measured, f.fitted, f.parameters, f.report);
          },
          [](const py::tuple& t) {
            // Fields are assigned by name. The indices here must track the tuple built above, with
            // the scalars unpacked from t[6] in the order rms, start_rms, noise, points,
            // evaluations, explains_data, converged.
            FitResult f;
            f.model = t[0].cast<std::string>();
            f.values = t[1].cast<py::dict>();
            f.errors = t[2].cast<py::dict>();
            f.correlation_names = t[3].cast<py::list>();
            f.correlation = t[4].cast<py::array_t<double>>();
            f.covariance = t[5].cast<py::array_t<double>>();
            const py::tuple numbers = t[6].cast<py::tuple>();
            f.rms = numbers[0].cast<double>();
            f.start_rms = numbers[1].cast<double>();
            f.noise = numbers[2].cast<double>();
            f.points = numbers[3].cast<int>();
            f.evaluations = numbers[4].cast<int>();
            f.explains_data = numbers[5].cast<bool>();
            f.converged = numbers[6].cast<bool>();
            // stopped is kept as an object so that None survives the round trip.
            f.stopped = t[7];
            f.frequency = t[8].cast<py::array_t<double>>();
            f.measured = t[9].cast<py::array_t<double>>();
            f.fitted = t[10].cast<py::array_t<double>>();
            f.parameters = t[11].cast<py::dict>();
            f.report = t[12].cast<std::string>();
            return f;
          }));

  py::class_<MeasuredSpectrum>(m, "MeasuredSpectrum", "A spectrum read from a file.")
      .def_readonly("frequency", &MeasuredSpectrum::frequency, "Hz, in file order (ppm files converted at sf).")
      .def_readonly("intensity", &MeasuredSpectrum::intensity)
      .def_readonly("sf", &MeasuredSpectrum::sf, "The spectrometer frequency, MHz; 0 when the file does not say.")
      .def_readonly("nucleus", &MeasuredSpectrum::nucleus, "\"1H\", \"13C\"; \"\" when unknown.")
      .def_readonly("note", &MeasuredSpectrum::note, "What the reader has to say (\"\" mostly).")
      .def("__repr__", [](const MeasuredSpectrum& s) {
        // Counts the points of the frequency array only. The intensity array is not consulted.
        return "<cwnmr.MeasuredSpectrum " + std::to_string(s.frequency.size()) + " points>";
      })
      .def(py::pickle(
          [](const MeasuredSpectrum& s) { return py::make_tuple(s.frequency, s.intensity, s.sf, s.nucleus, s.note); },
          [](const py::tuple& t) {
            // The arguments follow MeasuredSpectrum's member order: frequency, intensity, sf,
            // nucleus, note.
            return MeasuredSpectrum{t[0].cast<py::array_t<double>>(), t[1].cast<py::array_t<double>>(),
                                    t[2].cast<double>(), t[3].cast<std::string>(), t[4].cast<std::string>()};
          }));

  py::class_<ParameterFile>(m, "ParameterFile", "A parameter file of one of the programs.")
      .def_readonly("model", &ParameterFile::model)
      .def_readonly("keys", &ParameterFile::keys, "The model's keys the file gives, as values.")
      .def_readonly("texts", &ParameterFile::texts, "Every KEY = VALUE line's text, plot options included.")
      .def_readonly("observe", &ParameterFile::observe)
      .def_readonly("title", &ParameterFile::title)
      .def_readonly("x_label", &ParameterFile::x_label)
      .def_readonly("y_label", &ParameterFile::y_label)
      .def("__repr__", [](const ParameterFile& f) { return "<cwnmr.ParameterFile " + f.model + ">"; })
      .def(py::pickle(
          [](const ParameterFile& f) {
            return py::make_tuple(f.model, f.keys, f.texts, f.observe, f.title, f.x_label, f.y_label);
          },
          [](const py::tuple& t) {
            // observe, title, x_label and y_label stay objects, so a None the file left out comes
            // back as None.
            return ParameterFile{t[0].cast<std::string>(), t[1].cast<py::dict>(), t[2].cast<py::dict>(), t[3], t[4],
                                 t[5], t[6]};
          }));
}

}  // namespace cwnmr_python
