#pragma once

#include <cstdint>

namespace corvalune
{
// The engine renders in chunks of at most this many samples; every element's
// output block has this length.
constexpr int32_t maxChunkSize = 1024;

// Modulation is sampled once per this many samples and held in between.
constexpr int32_t modulationInterval = 8;
} // namespace corvalune
