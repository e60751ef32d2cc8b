// Constants of both models and of the printed report. Pi is the program's
// five-digit value, used wherever pi or 2 pi occurs (the sweep included), so
// that spectra, logs and listings all agree with each other.
#pragma once

namespace engine {

inline constexpr double Pi = 3.14159;
inline constexpr double Gamma = 2.67519e8;  // proton gyromagnetic ratio, rad s^-1 T^-1
inline constexpr double TraceWeight = 1;
inline constexpr double PopulationScale = 100;

inline constexpr int MaxPointCount = 25000;  // the table holds MaxPointCount + 1 points

}  // namespace engine
