// The spectrum table of a program: the points of the last run that filled
// it, which the plot, the page and the exports read.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/constants.h"
#include "engine/run.h"
#include "engine/zeroed_array.h"

namespace engine {

struct SpectrumTable {
  std::int32_t PointCount = 0;  // the sweep stores points 0 .. PointCount
  ZeroedArray<MaxPointCount + 1> Frequency;
  ZeroedArray<MaxPointCount + 1> Intensity;
};

// The points a run computed, into the table: entries 0 ... points - 1, the
// count N = points - 1. A run that faulted at a point leaves only the points
// before it. Entries beyond are left as they are; nothing reads them.
inline void FillTable(SpectrumTable& table, const RunResult& result) {
  const auto points = static_cast<std::int32_t>(result.frequency.size());
  std::copy(result.frequency.begin(), result.frequency.end(), table.Frequency.begin());
  std::copy(result.intensity.begin(), result.intensity.end(), table.Intensity.begin());
  table.PointCount = points - 1;
}

}  // namespace engine
