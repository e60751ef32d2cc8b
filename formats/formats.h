// The file formats in one include: parameter files, CSV and JCAMP-DX spectra,
// measured spectra, and saving a file completely or not at all.
#pragma once

#include "formats/atomic_file.h"
#include "formats/csv.h"
#include "formats/format_error.h"
#include "formats/jcamp.h"
#include "formats/limits.h"
#include "formats/measured_spectrum.h"
#include "formats/parameter_file.h"
#include "formats/read_file.h"
#include "formats/scan_files.h"
#include "formats/shortest_text.h"
