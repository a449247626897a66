#pragma once

#include <cstdint>

namespace corvalune
{
// The engine's grid: it renders in chunks of this many samples, whatever
// blocks the host sends or promises, so the sound never depends on the host's
// buffer setting.
constexpr int32_t chunkLength = 512;

// The longest block an element renders in one call; its output block has this
// length.
constexpr int32_t maxChunkSize = 1024;

// Modulation is sampled once per this many samples and held in between.
constexpr int32_t modulationInterval = 8;
} // namespace corvalune
