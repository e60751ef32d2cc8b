/*
 * Keeps the six whole-number plot options in one constant table of key, default text and member
 * pointer, exposed read-only as a span.
 */
#include "engine/plot_settings.h"

#include <array>

namespace engine {
namespace {

using P = PlotSettings;

constexpr std::array<PlotNumberField, 6> kFields{{
    {"PENSIZE", "2", &P::PENSIZE},     {"FONTTITLE", "14", &P::FONTTITLE}, {"FONTAXIS", "10", &P::FONTAXIS},
    {"FONTSCALE", "6", &P::FONTSCALE}, {"XOFFSET", "5", &P::XOFFSET},      {"YOFFSET", "5", &P::YOFFSET},
}};

}  // namespace

std::span<const PlotNumberField> PlotNumberFields() { return kFields; }

}  // namespace engine
