/*
 * Tests ReverbEngine's processing path: output that does not depend on call size, empty calls,
 * per-chunk freeze smoothing, levels, stereo mode and the stereo pair, tail clearing, non-finite
 * input and sample-rate guarding. Most tests build engines with makeAudibleEngine and feed seeded
 * noise through render. They compare whole output vectors exactly, so a single changed sample
 * fails.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace enginetest;
using namespace corvalune;

TEST (ReverbEngine, CallsOfAnySizeRunOnTheGrid)
{
    // Calls of 2500 samples, of 1024, 1024 and 452, and of 1250 all render
    // the same samples: a call that ends inside a chunk leaves the rest of it
    // to the next call.
    const auto input = noise (4 * 2500, 1);
    auto whole = makeAudibleEngine();
    auto chunked = makeAudibleEngine();
    auto halves = makeAudibleEngine();

    Stereo b (input.size());
    // The inner loop advances start by 1024 + 1024 + 452 = 2500 per outer pass, so four passes
    // cover the 10000 input samples exactly.
    for (size_t start = 0; start < input.size();)
        for (int n : { 1024, 1024, 452 })
        {
            chunked->process (input.data() + start, input.data() + start, b.left.data() + start, b.right.data() + start, n);
            start += (size_t) n;
        }

    const auto a = render (*whole, input, input, 2500);
    const auto c = render (*halves, input, input, 1250);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_EQ (a.left, c.left);
    EXPECT_EQ (a.right, c.right);
}

TEST (ReverbEngine, EmptyCallsChangeNothing)
{
    auto engine = makeAudibleEngine();
    engine->setParameter (freezeIndex, 1.0);
    float sample = 0.5f;
    // Zero and negative counts must return before reading or writing. The freeze amount must stay
    // 0 although Freeze was set, so no chunk of smoothing ran, and the sample passed as output
    // keeps 0.5.
    engine->process (&sample, &sample, &sample, &sample, 0);
    engine->process (&sample, &sample, &sample, &sample, -5);
    EXPECT_EQ (engine->getFreezeAmount(), 0.0f);
    EXPECT_EQ (sample, 0.5f);
}

TEST (ReverbEngine, FreezeBlendsTowardsFullLoopGainPerChunk)
{
    auto engine = makeAudibleEngine();
    engine->setParameter (freezeIndex, 1.0);
    const auto input = noise (20 * chunkLength, 3);
    const auto frozen = render (*engine, input, input, 100); // 20 chunks
    // Each chunk moves the freeze amount 5% of the way to its target. After 20 chunks it is 1 −
    // 0.95^20 ≈ 0.6415; 20 more chunks towards 0 leave 0.6415 × 0.3585 ≈ 0.230.
    EXPECT_NEAR (engine->getFreezeAmount(), 1.0 - std::pow (0.95, 20), 1e-5);

    engine->setParameter (freezeIndex, 0.0);
    const auto thawed = render (*engine, input, input, 100);
    EXPECT_NE (frozen.left, thawed.left);
    EXPECT_NEAR (engine->getFreezeAmount(), (1.0 - std::pow (0.95, 20)) * std::pow (0.95, 20), 1e-5);
}

TEST (ReverbEngine, MutedLevelsAreSilentNotMinus30Decibels)
{
    auto engine = makeAudibleEngine();
    // Value 0 of Dry and Wet shows as Muted. The real −30 dB would still pass about 0.0316 of the
    // input, so exact zeros show the bottom is a true mute.
    engine->setParameter (dryIndex, 0.0);
    engine->setParameter (wetIndex, 0.0);
    const auto input = noise (4096, 4);
    const auto out = render (*engine, input, input, 512);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f) << i;
}

TEST (ReverbEngine, DryPathIsTheInputAtZeroDecibels)
{
    auto engine = makeAudibleEngine();
    engine->setParameter (wetIndex, 0.0);
    const auto inL = noise (3000, 5);
    const auto inR = noise (3000, 6);
    const auto out = render (*engine, inL, inR, 512);
    // Exact equality means the dry gain is exactly 1. Different seeds per side catch a swap of
    // left and right.
    EXPECT_EQ (out.left, inL);
    EXPECT_EQ (out.right, inR);
}

TEST (ReverbEngine, StereoModeWritesOnlyItsOwnSide)
{
    for (bool second : { false, true })
    {
        auto engine = makeAudibleEngine (48000, second);
        engine->setParameter (stereoIndex, 1.0);
        ASSERT_TRUE (engine->isStereoMode());

        const auto input = noise (3000, 7);
        Stereo out (3000);
        // Filling with 7.0 marks every sample the engine did not write.
        std::fill (out.left.begin(), out.left.end(), 7.0f);
        std::fill (out.right.begin(), out.right.end(), 7.0f);
        engine->process (input.data(), input.data(), out.left.data(), out.right.data(), 3000);

        const auto& untouched = second ? out.left : out.right;
        const auto& written = second ? out.right : out.left;
        EXPECT_TRUE (std::all_of (untouched.begin(), untouched.end(), [] (float s) { return s == 7.0f; }));
        EXPECT_FALSE (std::all_of (written.begin(), written.end(), [] (float s) { return s == 7.0f; }));
    }
}

// The pair renders both sides in one go; it must give exactly what the two
// engines give one after the other, also in place and from a mono input.
TEST (ReverbEngine, StereoPairRendersAsItsTwoEnginesOneAfterTheOther)
{
    const auto makePair = [] {
        // Shimmer, Saturate and Lows are set so that more of the engine differs from its defaults.
        std::array<std::unique_ptr<ReverbEngine>, 2> pair { makeAudibleEngine (44100, false), makeAudibleEngine (44100, true) };
        for (auto& engine : pair)
        {
            engine->setParameter (stereoIndex, 1.0);
            engine->setParameter (shimmerIndex, 1.0);
            engine->setParameter (saturateIndex, 0.5);
            engine->setParameter (lowsIndex, 0.8);
        }
        return pair;
    };

    const size_t length = 12000;
    const auto left = noise (length, 11);
    const auto right = noise (length, 12);

    for (const int blockSize : { 1, 512, 2500 })
    {
        for (const bool monoInput : { false, true })
        {
            const auto& inR = monoInput ? left : right;
            auto separate = makePair();
            auto together = makePair();

            Stereo expected (length), spare (length);
            const std::vector<float> silence (length, 0.0f);
            std::vector<float> outL = left, outR = inR; // in place, as a host buffer

            for (size_t start = 0; start < length; start += (size_t) blockSize)
            {
                const auto n = (int32_t) std::min ((size_t) blockSize, length - start);
                // Each separate engine gets silence on the side it does not own, and its other
                // output goes to spare. expected therefore holds the first engine's left and the
                // second engine's right.
                separate[0]->process (left.data() + start, silence.data(), expected.left.data() + start, spare.right.data() + start, n);
                separate[1]->process (silence.data(), inR.data() + start, spare.left.data() + start, expected.right.data() + start, n);

                float* l = outL.data() + start;
                float* r = outR.data() + start;
                // Outputs are the input buffers themselves. With a mono input the right input is
                // the left buffer too, so processStereo must read each sample before overwriting
                // it.
                ReverbEngine::processStereo (*together[0], *together[1], l, monoInput ? l : r, l, r, n);
            }

            EXPECT_EQ (outL, expected.left) << "blocks of " << blockSize << (monoInput ? ", mono input" : "");
            EXPECT_EQ (outR, expected.right) << "blocks of " << blockSize << (monoInput ? ", mono input" : "");
        }
    }
}

// Hosts send unchanged values again; only a change of mode clears the memory.
TEST (ReverbEngine, StereoClearsTheTailOnlyWhenTheModeChanges)
{
    for (const double sent : { 0.0, 1.0 })
    {
        auto engine = makeAudibleEngine();
        const auto input = noise (8192, 8);
        const auto before = render (*engine, input, input, 512);
        ASSERT_NE (before.left.back(), 0.0f);

        engine->setParameter (stereoIndex, 0.0); // the mode it is in
        const std::vector<float> silence (8192, 0.0f);
        const auto kept = render (*engine, silence, silence, 512);
        // Re-sending the current mode leaves the tail audible.
        EXPECT_NE (kept.left[100], 0.0f);

        // A real change fades the tail out within the next two chunks, then
        // clears it.
        engine->setParameter (stereoIndex, sent);
        const auto out = render (*engine, silence, silence, 512);
        EXPECT_NE (out.left[0], 0.0f);
        // From the third chunk on, the output is silent only when the mode really changed to 1.
        const bool cleared = std::all_of (out.left.begin() + 2 * chunkLength, out.left.end(), [] (float s) { return s == 0.0f; });
        EXPECT_EQ (cleared, sent == 1.0) << "Stereo " << sent;
    }
}

TEST (ReverbEngine, ResetClearsTheTail)
{
    auto engine = makeAudibleEngine();
    const auto input = noise (8192, 9);
    const auto before = render (*engine, input, input, 512);
    ASSERT_NE (before.right.back(), 0.0f);
    engine->reset();
    const std::vector<float> silence (8192, 0.0f);
    const auto out = render (*engine, silence, silence, 512);
    EXPECT_TRUE (std::all_of (out.right.begin(), out.right.end(), [] (float s) { return s == 0.0f; }));
}

// A non-finite input sample is silence on every path, the dry one too: one
// NaN would otherwise reach the output and poison whatever follows.
TEST (ReverbEngine, NonFiniteInputIsSilence)
{
    auto input = noise (4096, 10);
    auto zeroed = input;
    // NaN at sample 100 and the two infinities at 200 and 300. The twin gets 0 at the same places.
    for (const auto& [index, value] : { std::pair { 100, std::nanf ("") }, { 200, INFINITY }, { 300, -INFINITY } })
    {
        input[(size_t) index] = value;
        zeroed[(size_t) index] = 0.0f;
    }

    for (const bool stereo : { false, true })
    {
        auto engine = makeAudibleEngine();
        auto twin = makeAudibleEngine();
        for (auto* e : { engine.get(), twin.get() })
            e->setParameter (stereoIndex, stereo ? 1.0 : 0.0);

        EXPECT_EQ (render (*engine, input, input, 100).left, render (*twin, zeroed, zeroed, 100).left) << stereo;
        const std::vector<float> silence (48000, 0.0f);
        const auto tail = render (*engine, silence, silence, 512);
        EXPECT_EQ (tail.left, render (*twin, silence, silence, 512).left) << stereo;
        // The tail must be audible, or equal all-zero tails would prove nothing.
        EXPECT_TRUE (std::any_of (tail.left.begin(), tail.left.end(), [] (float x) { return x != 0.0f; }));
    }
}

TEST (ReverbEngine, UnusableSampleRatesAreIgnored)
{
    auto engine = makeAudibleEngine();
    // Zero and negative rates are ignored, so the rate stays at the 48000 it was built with.
    engine->setSampleRate (0);
    engine->setSampleRate (-44100);
    EXPECT_EQ (engine->getSampleRate(), 48000);
    engine->setSampleRate (44100);
    EXPECT_EQ (engine->getSampleRate(), 44100);
}

// A reset zeroes only the memory that some setting at the current rate can
// still read. With every delay and depth at its longest, after a loud history,
// the engine must go on exactly as one whose memory was zeroed whole.
TEST (ReverbEngine, ResetZeroesAllThatAnySettingCanRead)
{
    // The two settings differ only at indices 4, 5, 8 and 9, the two sizes, Modulate and ModRate.
    const float longest[numParameters] = { 0.0f, 1.0f, 0.8f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                           1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const float shortest[numParameters] = { 0.0f, 1.0f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                            1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    for (const int rate : { 22050, 48000, 96000, 192000 })
    {
        auto partly = std::make_unique<ReverbEngine> (rate, false);
        auto wholly = std::make_unique<ReverbEngine> (rate, false);
        const auto loud = noise ((size_t) rate, 10);
        const auto quiet = noise ((size_t) rate / 2, 11);

        for (auto* engine : { partly.get(), wholly.get() })
        {
            setAll (*engine, longest);
            render (*engine, loud, loud, 512);
            setAll (*engine, shortest); // the memory holds audio far beyond these delays
            render (*engine, quiet, quiet, 512);
        }

        // reset may zero only the reachable memory, while clearAllMemory zeroes all of it. The
        // rest of the test shows the two are indistinguishable.
        partly->reset();
        wholly->clearAllMemory();

        const std::vector<float> silence ((size_t) rate, 0.0f);
        for (auto* engine : { partly.get(), wholly.get() })
            setAll (*engine, longest);

        const auto a = render (*partly, silence, silence, 512);
        const auto b = render (*wholly, silence, silence, 512);
        // After the switch back to the longest settings, the reset engine must still render
        // silence and match the wholly cleared one.
        EXPECT_TRUE (std::all_of (a.left.begin(), a.left.end(), [] (float s) { return s == 0.0f; })) << rate;
        EXPECT_EQ (a.right, b.right) << rate;

        const auto other = noise ((size_t) rate, 12);
        // New input must also give identical output, so none of the old audio is left anywhere the
        // longest delays and depths can read.
        const auto c = render (*partly, loud, other, 512);
        const auto d = render (*wholly, loud, other, 512);
        EXPECT_EQ (c.left, d.left) << rate;
    }
}
