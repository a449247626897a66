#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvalune
{
constexpr int32_t numParameters = 17;

// Parameter indices: the order of creation, the host's order and the index the
// engines take.
enum ParameterIndex : int32_t
{
    dryIndex = 0,
    wetIndex,
    decayIndex,
    diffuseIndex,
    earlySizeIndex,
    lateSizeIndex,
    lowCutIndex,
    highCutIndex,
    modulateIndex,
    modRateIndex,
    lowsIndex,
    highsIndex,
    stagesIndex,
    shimmerIndex,
    stereoIndex,
    saturateIndex,
    freezeIndex
};

extern const char* const parameterIds[numParameters];
extern const char* const parameterNames[numParameters];

// Each parameter's starting value (normalised): the factory "Basic Reverb",
// so that a fresh instance, a double-click on a knob and a host's reset all
// give a sound. The factory preset file is written from this table.
extern const float defaultValues[numParameters];

// The parameters move in steps of this size (normalised).
constexpr float parameterStep = 0.0001f;

// The value a parameter holds at step k of its 0..1 range, as the framework
// computes it in single precision.
[[nodiscard]] float stepValue (int32_t step) noexcept;

// Every parameter is stored normalised (0..1); this gives its value in its own
// unit (dB, seconds, Hz, a count or a mode). An index above 16 gives 0.
[[nodiscard]] double toRealValue (uint32_t index, double normalised) noexcept;

// Display text of a normalised value; the same text the host and the editor
// show. An index above 16 gives "0.00".
[[nodiscard]] std::string parameterText (float normalised, uint32_t index);

// The normalised value, on the parameter's steps, that a typed text stands
// for: the display texts read back (the unit may be left off, letters in any
// case, spaces anywhere), out-of-range numbers clamped, "Muted" and numbers
// below the range at the bottom. Nothing for a text that is not a value of
// this parameter (or an index above 16).
[[nodiscard]] std::optional<float> valueForText (const std::string& text, uint32_t index);

// Index of a parameter id, or -1.
[[nodiscard]] int32_t findParameterIndex (const std::string& id) noexcept;
} // namespace corvalune
