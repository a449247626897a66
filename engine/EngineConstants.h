#pragma once

#include <cstdint>

namespace corvalune
{
// The engine's grid: it renders in chunks of this many samples, whatever
// blocks the host sends or promises, so the sound never depends on the host's
// buffer setting. Every element's output block has this length.
constexpr int32_t chunkLength = 512;
constexpr int32_t maxChunkSize = chunkLength;

// Modulation is sampled once per this many samples and held in between.
constexpr int32_t modulationInterval = 8;
} // namespace corvalune
