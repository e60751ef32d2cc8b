#include "engine/plot_settings.h"

#include <array>

namespace engine {
namespace {

using P = PlotSettings;

constexpr std::array<PlotNumberField, 6> kTwoSpin{{
    {"PENSIZE", "PENSIZEt", "2", &P::PENSIZE},
    {"FONTTITLE", "FONTTITLEt", "14", &P::FONTTITLE},
    {"FONTAXIS", "FONTAXISt", "10", &P::FONTAXIS},
    {"FONTSCALE", "FONTSCALEt", "6", &P::FONTSCALE},
    {"XOFFSET", "XOFFSETt", "5", &P::XOFFSET},
    {"YOFFSET", "YOFFSETt", "5", &P::YOFFSET},
}};

constexpr std::array<PlotNumberField, 6> kThreeSpin{{
    {"PENSIZE", "PENSIZEt", "2", &P::PENSIZE},
    {"FONTTITLE", "FONTTITLEt", "14", &P::FONTTITLE},
    {"FONTAXIS", "FONTAXISt", "10", &P::FONTAXIS},
    {"FONTSCALE", "FONTSCALEt", "6", &P::FONTSCALE},
    {"XOFFSET", "Xoffsett", "5", &P::XOFFSET},
    {"YOFFSET", "Yoffsett", "5", &P::YOFFSET},
}};

}  // namespace

std::span<const PlotNumberField> TwoSpinPlotNumberFields() { return kTwoSpin; }
std::span<const PlotNumberField> ThreeSpinPlotNumberFields() { return kThreeSpin; }

}  // namespace engine
