// The pieces the command line is parsed with: lists, whole numbers, file
// names and numbers of options, and the keys a program takes.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model.h"
#include "engine/plot_settings.h"

namespace cwnmr {

// The items of a list, the empty ones included: "a,,b" is "a", "", "b".
std::vector<std::string_view> Split(std::string_view list, char separator);

// Digits only, least to most: false for anything else (a sign, a blank, an
// overflow), `value` then unspecified.
bool WholeNumber(std::string_view digits, int& value, int least, int most);

// Whether an option's value names a file (--csv, --params, --dump, ...).
bool IsFileOption(std::string_view option);

// Whether the path ends in one of the extensions, in any case, after a name.
bool EndsWith(std::string_view path, std::initializer_list<std::string_view> extensions);

// A number of the command line, converted as the edits convert theirs; a
// UsageError "WHAT: reason" for a text that is not one.
double Number(std::string_view text, std::string_view what);

// The plot options every program takes as KEY=VALUE (PENSIZE, FONTTITLE,
// ...), whole numbers, with their default texts; a parameter file holds
// them after the model's keys.
std::span<const engine::PlotNumberField> PlotOptions();
const engine::PlotNumberField* FindPlotOption(std::string_view key);

// " KEY KEY ...": the model's keys, with the plot options after them.
std::string KeyList(const engine::Model& model, bool plotOptions);

// Why a frequency text in ppm is refused for a key that is no place on the
// axis: "\"0.02ppm\" is in ppm, but JAB is a difference of frequencies (a
// coupling, a width, a step): give it in Hz; ppm reads places on the axis
// (VA VB VC FMIN FMAX)".
std::string PpmRefusal(const engine::Model& model, const engine::Parameter& parameter, std::string_view text);

// The structure parameter of a model (N), or nullptr for a model without one.
const engine::Parameter* StructureOf(const engine::Model& model);

// What a key of a structured model names, by the spins its number counts:
// "a spin" (V4), "a pair" (J15).
std::string WhatKeyNames(std::string_view key);

}  // namespace cwnmr
