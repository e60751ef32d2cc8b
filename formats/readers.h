// The two readers behind ReadSpectrum, and the checks that they share.
#pragma once

#include <span>
#include <string_view>

#include "formats/measured_spectrum.h"

namespace formats::detail {

MeasuredSpectrum ReadDelimited(std::string_view content, std::string_view fileName, const ReadOptions& options);
MeasuredSpectrum ReadJcamp(std::string_view content, std::string_view fileName, const ReadOptions& options);

// At least two points, and x strictly rising or strictly falling throughout.
// lineOf(i) gives the line of point i for the message.
template <class LineOf>
void CheckAbscissa(std::span<const double> x, std::string_view fileName, LineOf lineOf);

}  // namespace formats::detail

#include "formats/readers_impl.h"
