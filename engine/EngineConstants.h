#pragma once

#include <cstdint>

namespace corvalune
{
// The engine's words for spans of samples:
//   block  what the host sends in one call, of any length;
//   chunk  the grid: chunkLength samples, the span over which the engine
//          settles what holds (routing, voices, the start of a move), placed
//          the same whatever blocks the host sends or promises, so the sound
//          never depends on the host's buffer setting;
//   part   one call's share of a chunk: a host block is cut into parts at
//          grid points, and an element renders one part per call (so never
//          more than a chunk, which is its output block's length);
//   run    modulationInterval samples between two modulation updates, over
//          which a delay element holds its delay (while a move changes it,
//          the element reads along lines of several runs instead).
constexpr int32_t chunkLength = 512;

// Modulation is sampled once per this many samples and held in between.
constexpr int32_t modulationInterval = 8;
} // namespace corvalune
