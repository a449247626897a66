#pragma once

#include <cstdint>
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

// Every parameter is stored normalised (0..1); this gives its value in its own
// unit (dB, seconds, Hz, a count or a mode). An index above 16 gives 0.
[[nodiscard]] double toRealValue (uint32_t index, double normalised) noexcept;

// Display text of a normalised value; the same text the host and the editor
// show. An index above 16 gives "0.00".
[[nodiscard]] std::string parameterText (float normalised, uint32_t index);

// Index of a parameter id, or -1.
[[nodiscard]] int32_t findParameterIndex (const std::string& id) noexcept;
} // namespace corvalune
