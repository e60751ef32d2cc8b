// The files of the main windows, the same in every program: a parameter file
// chosen and read or written whole, the last spectrum exported as CSV or
// JCAMP-DX, a measured spectrum chosen and read. Each dialog starts in the
// folder of the program's last file and remembers the new one.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/spectrum_table.h"
#include "formats/measured_spectrum.h"
#include "formats/scan_files.h"

class QWidget;

namespace app {

// The title of the dialog of Save Parameters As.
inline constexpr const char* kSaveParametersCaption =
    "Save Parameters As \xE2\x80\x94 the texts in the edits now, not the values of the last Calculate";

// A file as the windows name it in messages and legends: its name without
// the folder.
std::string FileNameOf(const QString& path);

struct OpenedFile {
  std::string content;
  std::string name;  // FileNameOf its path
};

// A parameter file chosen by the user and read whole; nullopt when the user
// cancels. Throws engine::InputOutputError when it cannot be read.
std::optional<OpenedFile> OpenParameterFile(QWidget* window, const QString& program);

// Asks where to save the parameters ("PROGRAM.txt" at first) and saves
// `content` there whole; false when the user cancels. The dialog says that
// it saves the edits as they are, not the values of the last run.
bool SaveParameterFile(QWidget* window, const QString& program, const std::string& content);

// Asks where to export the spectrum of `table` and saves it whole: CSV or
// JCAMP-DX by the file's extension or, for another one, by the type chosen in
// the dialog, as cwnmr writes them. X is on `axis` (in ppm when the plot
// window shows ppm, as --axis ppm writes it); JCAMP-DX carries the title,
// `labels()` as ##$KEY=VALUE lines, the program as the origin and the
// spectrometer frequency where known.
void ExportSpectrum(QWidget* window, const QString& program, const engine::SpectrumTable& table,
                    const std::string& title,
                    const std::function<std::vector<std::pair<std::string, std::string>>()>& labels,
                    formats::ScanAxis axis = {});

// Asks where to export the whole scan and saves it whole: CSV, an X column
// ("frequency", or "ppm" on a ppm `axis`) and a column per run headed
// "KEY=v", or JCAMP-DX, a block per run, as cwnmr scan writes them. Runs
// that sweep different frequencies are offered as JCAMP-DX only; a CSV name
// chosen all the same is refused with a message that says why, and nothing
// is written.
void ExportScan(QWidget* window, const QString& program, const std::string& key,
                std::span<const formats::ScanSpectrum> runs, const std::string& title, formats::ScanAxis axis = {});

// Asks where to save a peak list ("peaks.csv" at first) and saves `content`
// there whole.
void SavePeakList(QWidget* window, const QString& program, const std::string& content);

// A measured spectrum chosen by the user and read in full; nullopt when the
// user cancels. A file with more than two columns asks which is the signal.
struct MeasuredFile {
  formats::MeasuredSpectrum spectrum;
  std::string name;  // FileNameOf its path: the legend entry
};
std::optional<MeasuredFile> OpenMeasuredFile(QWidget* window, const QString& program);

}  // namespace app
