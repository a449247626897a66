#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace enginetest;
using namespace corvalune;

// The engine's output to the bit, for a spread of settings, as fingerprints.
// Speed work must never change a single sample: a failure here means the
// arithmetic changed. Regenerate (CORVALUNE_PRINT_GOLDEN=1) only for a change
// that is meant to alter the sound (all but the unmodulated cases last
// changed when the engine got its own sine and powers; the cases at other
// block sizes than 512 when the grid stopped following the host's block;
// the frozen one, whose freeze blend moves the loop gain on every chunk, when
// every move came to start from where its value stands at the speed it
// moves).
namespace
{
struct GoldenCase
{
    const char* name;
    int rate;
    int blockSize;
    float values[numParameters];
    uint64_t fingerprint;
};

uint64_t fingerprintOf (const std::vector<float>& left, const std::vector<float>& right)
{
    uint64_t hash = 1469598103934665603ull;
    for (const auto* side : { &left, &right })
        for (float sample : *side)
        {
            uint32_t bits;
            std::memcpy (&bits, &sample, sizeof (bits));
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

// Two engines routed as the plug-in routes them.
uint64_t render (const GoldenCase& c)
{
    auto first = std::make_unique<ReverbEngine> (48000, false);
    auto second = std::make_unique<ReverbEngine> (48000, true);
    for (auto* engine : { first.get(), second.get() })
    {
        setAll (*engine, c.values);
        engine->setSampleRate (c.rate);
    }

    const size_t length = (size_t) c.rate * 2;
    auto inL = noise (length, 1);
    auto inR = noise (length, 2);
    std::fill (inL.begin() + (long) length / 4, inL.end(), 0.0f);
    std::fill (inR.begin() + (long) length / 4, inR.end(), 0.0f);

    Stereo out (length);
    std::vector<float> silence ((size_t) c.blockSize, 0.0f), spare ((size_t) c.blockSize);
    for (size_t start = 0; start < length; start += (size_t) c.blockSize)
    {
        const int n = (int) std::min ((size_t) c.blockSize, length - start);
        if (first->isStereoMode())
        {
            first->process (inL.data() + start, silence.data(), out.left.data() + start, spare.data(), n);
            second->process (silence.data(), inR.data() + start, spare.data(), out.right.data() + start, n);
        }
        else
        {
            first->process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n);
        }
    }

    return fingerprintOf (out.left, out.right);
}

//                                       Dry   Wet   Dec   Dif   ESz   LSz   LoC   HiC   Mod   Rate  Lows  Hghs  Stg   Shim  Ster  Sat   Frz
const GoldenCase goldenCases[] = {
    { "defaults", 48000, 512, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0x476f6096d8e1a383ull },
    { "hall", 48000, 512, { 1.0f, 0.8f, 0.7f, 0.6f, 0.8f, 0.9f, 0.1f, 0.8f, 0.4f, 0.3f, 0.8f, 0.6f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0x9f406b4fc5e7a82dull },
    { "room", 44100, 256, { 1.0f, 0.7f, 0.3f, 0.9f, 0.2f, 0.2f, 0.2f, 0.6f, 0.2f, 0.6f, 1.0f, 0.9f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f }, 0xfd2e10695f1ef377ull },
    { "stereo", 48000, 1000, { 0.9f, 0.9f, 0.6f, 0.5f, 0.5f, 0.6f, 0.0f, 1.0f, 0.6f, 0.5f, 0.7f, 0.7f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f }, 0xe3bb33ab9f4e35dcull },
    { "shimmer", 48000, 512, { 1.0f, 0.8f, 0.8f, 0.3f, 0.6f, 0.8f, 0.3f, 0.9f, 0.5f, 0.4f, 0.9f, 0.5f, 0.8f, 1.0f, 0.0f, 0.0f, 0.0f }, 0x0a93c93388915b0aull },
    { "shimmerStereo", 96000, 333, { 1.0f, 0.8f, 0.8f, 0.3f, 0.6f, 0.8f, 0.3f, 0.9f, 0.5f, 0.4f, 0.9f, 0.5f, 0.8f, 0.4f, 1.0f, 0.0f, 0.0f }, 0x0638b31e0fb61f66ull },
    { "soft", 48000, 64, { 1.0f, 1.0f, 0.9f, 0.0f, 0.3f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.0f, 0.0f, 0.5f, 0.0f }, 0xe43a03d8c83fb8edull },
    { "hardFrozen", 48000, 2048, { 0.5f, 1.0f, 0.5f, 0.2f, 1.0f, 1.0f, 0.0f, 1.0f, 0.3f, 0.0f, 1.0f, 1.0f, 0.6f, 0.6f, 0.0f, 1.0f, 1.0f }, 0x7c2187f5fb749a7eull },
    { "lowRate", 8000, 100, { 1.0f, 1.0f, 0.6f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.9f, 1.0f, 0.5f, 0.0f }, 0x851c3cb4e87fce70ull },
    { "highRate", 192000, 4096, { 1.0f, 1.0f, 0.6f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.9f, 0.0f, 0.5f, 0.0f }, 0x083554b986163108ull },
};
} // namespace

TEST (GoldenOutput, EveryCaseRendersTheSameBits)
{
    const bool print = std::getenv ("CORVALUNE_PRINT_GOLDEN") != nullptr;

    for (const auto& c : goldenCases)
    {
        const uint64_t fingerprint = render (c);
        if (print)
            std::printf ("%-14s 0x%016llxull\n", c.name, (unsigned long long) fingerprint);
        else
            EXPECT_EQ (fingerprint, c.fingerprint) << c.name;
    }
}

// The same for controls ridden while audio plays: the sizes, the depth and
// the diffusion follow a triangle, a change per chunk, so that every delay
// element moves, modulated or not, in float and in double.
TEST (GoldenOutput, RiddenControlsRenderTheSameBits)
{
    const float basis[numParameters] = { 1.0f, 0.8f, 0.6f, 0.5f, 0.5f, 0.6f, 0.1f, 0.8f, 0.4f, 0.3f, 0.8f, 0.6f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f };
    const uint32_t ridden = (1u << diffuseIndex) | (1u << earlySizeIndex) | (1u << lateSizeIndex) | (1u << modulateIndex);
    auto engine = std::make_unique<ReverbEngine> (48000, false);
    setAll (*engine, basis);

    const size_t length = 48000;
    const auto inL = noise (length, 1);
    const auto inR = noise (length, 2);
    Stereo out (length);
    for (size_t start = 0, chunk = 0; start < length; start += chunkLength, ++chunk)
    {
        const double phase = (double) (chunk % 47) / 47.0; // a half-second triangle
        double values[numParameters];
        std::fill (std::begin (values), std::end (values), 0.3 + 0.8 * (phase < 0.5 ? phase : 1.0 - phase));
        engine->setParameters (values, ridden);

        const int n = (int) std::min ((size_t) chunkLength, length - start);
        engine->process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n);
    }

    const uint64_t fingerprint = fingerprintOf (out.left, out.right);
    if (std::getenv ("CORVALUNE_PRINT_GOLDEN") != nullptr)
        std::printf ("ridden         0x%016llxull\n", (unsigned long long) fingerprint);
    else
        EXPECT_EQ (fingerprint, 0x4472358052842d59ull);
}
