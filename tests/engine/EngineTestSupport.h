/*
 * Shared helpers for the engine tests: float bit conversion, setting every parameter, an audible
 * preset engine, seeded noise, a zeroed stereo buffer pair and block-wise rendering. Setting
 * values index by index before processing is the call order these tests rely on.
 */
#pragma once

#include "engine/ReverbEngine.h"
#include "plugin/ParameterTable.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace enginetest
{
// memcpy reads the float's bits without breaking aliasing rules; floatOf is its inverse.
inline uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float floatOf (uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

using corvalune::ReverbEngine;

// Sets all 17 normalised values, index by index, as the processor does.
inline void setAll (ReverbEngine& engine, const float (&values)[corvalune::numParameters])
{
    for (int i = 0; i < corvalune::numParameters; ++i)
        engine.setParameter (i, (double) values[i]);
}

// Dry and wet at 0 dB, a medium decay, open filters, shelves flat.
inline std::unique_ptr<ReverbEngine> makeAudibleEngine (int rate = 48000, bool second = false)
{
    auto engine = std::make_unique<ReverbEngine> (rate, second);
    const float values[corvalune::numParameters] = { 1.0f, 1.0f, 0.6f, 0.5f, 0.3f, 0.3f, 0.0f, 1.0f, 0.5f, 0.5f,
                                                     1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f };
    setAll (*engine, values);
    return engine;
}

// A fixed seed gives the same samples on every run, which the exact-output comparisons depend on.
inline std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (n);
    for (auto& s : samples)
        s = distribution (generator);
    return samples;
}

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n) : left (n, 0.0f), right (n, 0.0f) {}
};

// Renders input (both sides) through the engine in blocks of blockSize.
inline Stereo render (ReverbEngine& engine, const std::vector<float>& inL, const std::vector<float>& inR, int blockSize)
{
    Stereo out (inL.size());
    const int total = (int) inL.size();
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block takes what is left: 1000 samples in 512-blocks render as 512 then 488.
        const int n = std::min (blockSize, total - start);
        engine.process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}
} // namespace enginetest
