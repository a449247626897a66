#include "engine/GrainPitchShifter.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace corvalune
{
namespace
{
    constexpr int32_t blockSize = chunkLength;
    constexpr int32_t buffer = GrainPitchShifter::bufferLength;

    using Grains = std::array<GrainPitchShifter::Grain, GrainPitchShifter::numGrains>;

    Grains grainsOf (const GrainPitchShifter& shifter)
    {
        Grains grains;
        for (int32_t g = 0; g < GrainPitchShifter::numGrains; ++g)
            grains[(size_t) g] = shifter.getGrain (g);
        return grains;
    }

    using enginetest::noise;

    int32_t slotOf (int32_t index)
    {
        return ((index % buffer) + buffer) % buffer;
    }

    //==============================================================================
    struct Layout
    {
        int32_t sampleRate;
        int32_t length;
        int32_t spacing;
    };

    class GrainLayoutTest : public ::testing::TestWithParam<Layout>
    {
    };

    TEST_P (GrainLayoutTest, InitSpreadsTheGrainsOverOneGrainLength)
    {
        const auto [rate, length, spacing] = GetParam();
        auto fresh = std::make_unique<GrainPitchShifter> (2.0f, rate);
        auto reinitialised = std::make_unique<GrainPitchShifter> (2.0f, 48000);

        const auto input = noise (blockSize, 1);
        std::vector<float> output (blockSize);
        for (int32_t block = 0; block < 5; ++block)
            reinitialised->process (input.data(), output.data(), blockSize);
        reinitialised->init (rate);

        for (auto* shifter : { fresh.get(), reinitialised.get() })
        {
            EXPECT_EQ (shifter->getCounter(), 0);

            for (int32_t g = 0; g < GrainPitchShifter::numGrains; ++g)
            {
                const auto& grain = shifter->getGrain (g);
                EXPECT_EQ (grain.start, g * spacing) << "grain " << g;
                EXPECT_EQ (grain.length, length) << "grain " << g;
                EXPECT_EQ (grain.step, 2.0f) << "grain " << g;
                EXPECT_EQ (grain.position, 0.0f) << "grain " << g;
                EXPECT_TRUE (grain.active) << "grain " << g;
            }

            // init also forgets the audio: silence in now gives silence out.
            const std::vector<float> silence (blockSize, 0.0f);
            for (int32_t block = 0; block < 10; ++block)
            {
                shifter->process (silence.data(), output.data(), blockSize);
                ASSERT_TRUE (std::all_of (output.begin(), output.end(), [] (float y) { return y == 0.0f; }));
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Rates, GrainLayoutTest,
                              ::testing::Values (Layout { 48000, 4000, 666 },
                                                 Layout { 44100, 3675, 612 },
                                                 Layout { 96000, 8000, 1333 }));

    //==============================================================================
    class GrainRatioTest : public ::testing::TestWithParam<float>
    {
    };

    TEST_P (GrainRatioTest, SilenceInGivesSilenceOut)
    {
        auto shifter = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        const std::vector<float> silence (blockSize, 0.0f);
        std::vector<float> output (blockSize);

        for (int32_t block = 0; block < 100; ++block)
        {
            std::fill (output.begin(), output.end(), 123.0f);
            shifter->process (silence.data(), output.data(), blockSize);
            ASSERT_TRUE (std::all_of (output.begin(), output.end(), [] (float y) { return y == 0.0f; })) << "block " << block;
        }
    }

    // One sample per call shows each grain's life exactly. A restart always
    // moves the start (the new one lies ahead of the input), and with a
    // one-sample block the successor has not rendered yet.
    TEST_P (GrainRatioTest, RestartedGrainsLiveLengthOverStepSamplesAndStartNearTheInput)
    {
        const float ratio = GetParam();
        auto shifter = std::make_unique<GrainPitchShifter> (ratio, 48000);
        const auto input = noise (100000, 2);
        float output = 0.0f;

        std::array<int64_t, GrainPitchShifter::numGrains> restartedAt {};
        std::array<int32_t, GrainPitchShifter::numGrains> lengthAtRestart {};
        Grains previous = grainsOf (*shifter);
        restartedAt.fill (-1);
        int32_t livesChecked = 0;

        for (int64_t k = 0; k < (int64_t) input.size(); ++k)
        {
            shifter->process (&input[(size_t) k], &output, 1);

            for (int32_t g = 0; g < GrainPitchShifter::numGrains; ++g)
            {
                const auto& grain = shifter->getGrain (g);
                if (grain.start == previous[(size_t) g].start)
                    continue;

                previous[(size_t) g] = grain;
                ASSERT_EQ (grain.position, (float) grain.start);
                ASSERT_GE (grain.start, shifter->getCounter());
                ASSERT_LE (grain.start, shifter->getCounter() + 300);
                ASSERT_GE (grain.length, 4000);
                ASSERT_LE (grain.length, 8000);

                if (restartedAt[(size_t) g] >= 0)
                {
                    const auto lifetime = (int64_t) std::ceil ((double) lengthAtRestart[(size_t) g] / ratio);
                    ASSERT_EQ (k - restartedAt[(size_t) g], lifetime) << "grain " << g << " at sample " << k;
                    ++livesChecked;
                }

                restartedAt[(size_t) g] = k;
                lengthAtRestart[(size_t) g] = grain.length;
            }
        }

        EXPECT_GT (livesChecked, 12);
    }

    TEST_P (GrainRatioTest, CounterWrapKeepsEveryGrainOnItsSlotsAndWindow)
    {
        const float ratio = GetParam();
        auto shifter = std::make_unique<GrainPitchShifter> (ratio, 48000);

        // With a constant input every slot reads 1, so the output is the sum of
        // the windows: smooth, unless a grain's window jumps.
        const std::vector<float> ones (500, 1.0f);
        std::vector<float> output (500), trace;

        for (int32_t block = 0; block < 2000; ++block)
            shifter->process (ones.data(), output.data(), 500);

        ASSERT_EQ (shifter->getCounter(), 1000000); // not yet over the limit
        trace = output;
        const Grains before = grainsOf (*shifter);

        float one = 0.0f;
        shifter->process (ones.data(), &one, 1);
        trace.push_back (one);
        EXPECT_EQ (shifter->getCounter(), 1);

        int32_t grainsChecked = 0;
        for (int32_t g = 0; g < GrainPitchShifter::numGrains; ++g)
        {
            const auto& old = before[(size_t) g];
            const auto& now = shifter->getGrain (g);

            if (old.position + old.step >= (float) (old.start + old.length))
                continue; // restarted in this sample: a new grain

            const int32_t shift = old.start - now.start;
            EXPECT_EQ (now.start, slotOf (old.start)) << "grain " << g;
            EXPECT_EQ (shift % buffer, 0) << "grain " << g;
            EXPECT_EQ (now.position, old.position + old.step - (float) shift) << "grain " << g;
            EXPECT_EQ (now.length, old.length) << "grain " << g;
            ++grainsChecked;
        }

        EXPECT_GE (grainsChecked, 3);

        for (int32_t block = 0; block < 40; ++block)
        {
            shifter->process (ones.data(), output.data(), 500);
            trace.insert (trace.end(), output.begin(), output.end());
        }

        for (size_t k = 1; k < trace.size(); ++k)
            ASSERT_LT (std::abs (trace[k] - trace[k - 1]), 0.01f) << "sample " << k;
    }

    // Hosts send anything from 1 kHz up; the buffer stays 8000 samples.
    TEST_P (GrainRatioTest, ExtremeSampleRatesStayInsideTheBuffer)
    {
        for (const int32_t rate : { 1000, 1234, 1200000, 1234567 })
        {
            auto shifter = std::make_unique<GrainPitchShifter> (GetParam(), rate);
            const auto input = noise (blockSize, (uint32_t) rate);
            std::vector<float> output (blockSize);

            for (int32_t block = 0; block < 500; ++block)
            {
                const int32_t n = block % 2 == 0 ? blockSize : 333;
                shifter->process (input.data(), output.data(), n);

                // Six grains, window and read at most 1 each, times 1/sqrt (3).
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_LE (std::abs (output[(size_t) i]), 3.4642f) << "rate " << rate << ", block " << block;
            }
        }
    }

    TEST_P (GrainRatioTest, ClearBufferForgetsTheAudioOnly)
    {
        auto shifter = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        const auto input = noise (blockSize, 3);
        std::vector<float> output (blockSize);

        for (int32_t block = 0; block < 20; ++block)
            shifter->process (input.data(), output.data(), blockSize);

        const Grains before = grainsOf (*shifter);
        const int32_t counter = shifter->getCounter();
        shifter->clearBuffer();

        EXPECT_EQ (shifter->getCounter(), counter);
        for (int32_t g = 0; g < GrainPitchShifter::numGrains; ++g)
        {
            EXPECT_EQ (shifter->getGrain (g).start, before[(size_t) g].start);
            EXPECT_EQ (shifter->getGrain (g).position, before[(size_t) g].position);
        }

        const std::vector<float> silence (blockSize, 0.0f);
        shifter->process (silence.data(), output.data(), blockSize);
        EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float y) { return y == 0.0f; }));
    }

    // Each shifter draws from its own generator: a third one running in
    // between must not change what the other two render.
    TEST_P (GrainRatioTest, ShiftersDoNotShareTheirRandomDraws)
    {
        auto first = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto second = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto other = std::make_unique<GrainPitchShifter> (GetParam(), 48000);

        const auto input = noise (blockSize, 4);
        const auto otherInput = noise (blockSize, 5);
        std::vector<float> a (blockSize), b (blockSize), scratch (blockSize);

        for (int32_t block = 0; block < 60; ++block)
        {
            first->process (input.data(), a.data(), blockSize);
            for (int32_t extra = 0; extra < 3; ++extra)
                other->process (otherInput.data(), scratch.data(), blockSize);
            second->process (input.data(), b.data(), blockSize);

            ASSERT_EQ (a, b) << "block " << block;
        }
    }

    // The engine renders a chunk in as many parts as the host's blocks cut it
    // into; the samples must not change. Parts of one sample are the plain
    // reading of the rule (each sample written, then read), which the whole
    // chunk's faster reading must match. Long enough for every grain to
    // restart several times and to pass the write point.
    TEST_P (GrainRatioTest, AChunkRenderedInPartsGivesTheSameSamples)
    {
        constexpr int32_t chunk = 512;
        auto whole = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto parts = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto singles = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        const auto input = noise (chunk * 200, 7);
        std::vector<float> a (chunk), b (chunk), c1 (chunk);
        std::mt19937 random (8);

        for (int32_t c = 0; c < 200; ++c)
        {
            const float* in = input.data() + (size_t) (c * chunk);
            whole->process (in, a.data(), chunk);

            parts->beginChunk (chunk);
            for (int32_t done = 0; done < chunk;)
            {
                const int32_t n = std::min (chunk - done, (int32_t) (random() % 300) + (c % 7 == 0 ? 0 : 1));
                parts->processPart (in + done, b.data() + done, n);
                done += n;
            }

            singles->beginChunk (chunk);
            for (int32_t i = 0; i < chunk; ++i)
                singles->processPart (in + i, c1.data() + i, 1);

            ASSERT_EQ (a, b) << "chunk " << c;
            ASSERT_EQ (a, c1) << "chunk " << c;
        }
    }

    // A voice that is fed while unheard keeps its grains, restarts and draws
    // where a heard one has them: when it comes on it renders the very samples
    // it would have rendered had it been on all along.
    TEST_P (GrainRatioTest, AFedVoiceComesOnAsIfItHadBeenHeard)
    {
        constexpr int32_t chunk = 512, chunks = 160, comesOn = 130;
        auto heard = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto fed = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        const auto input = noise (chunk * chunks, 11);
        std::vector<float> a (chunk), b (chunk);
        std::mt19937 random (12);

        for (int32_t c = 0; c < chunks; ++c)
        {
            const float* in = input.data() + (size_t) (c * chunk);
            heard->process (in, a.data(), chunk);

            fed->beginChunk (chunk);
            for (int32_t done = 0; done < chunk;)
            {
                const int32_t n = std::min (chunk - done, (int32_t) (random() % 300) + 1);
                if (c < comesOn)
                    fed->feedPart (in + done, n);
                else
                    fed->processPart (in + done, b.data() + done, n);
                done += n;
            }

            if (c < comesOn)
            {
                const auto g = grainsOf (*fed), h = grainsOf (*heard);
                for (size_t k = 0; k < g.size(); ++k)
                    ASSERT_TRUE (g[k].start == h[k].start && g[k].length == h[k].length && g[k].position == h[k].position
                                 && g[k].active == h[k].active)
                        << "chunk " << c << ", grain " << k;
            }
            else
                ASSERT_EQ (a, b) << "chunk " << c;
        }
    }

    // A grain hears only input that has arrived by the sample it renders: up
    // grains run past the newest input near their end, down grains fall more
    // than a buffer behind and meet slots the chunk rewrites.
    TEST_P (GrainRatioTest, NoSampleDependsOnLaterInput)
    {
        constexpr int32_t chunk = chunkLength, chunks = 120;
        const auto input = noise (chunk * chunks, 9);
        auto original = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        auto altered = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
        std::vector<float> a (chunk), b (chunk), changed (chunk);

        for (int32_t c = 0; c < chunks; ++c)
        {
            const float* in = input.data() + (size_t) (c * chunk);
            const int32_t cut = (c * 337) % chunk;
            std::copy (in, in + chunk, changed.begin());
            std::fill (changed.begin() + cut + 1, changed.end(), 0.5f);

            original->process (in, a.data(), chunk);
            altered->process (changed.data(), b.data(), chunk);

            ASSERT_TRUE (std::equal (a.begin(), a.begin() + cut + 1, b.begin())) << "chunk " << c;

            // Both go on from the same history.
            altered = std::make_unique<GrainPitchShifter> (GetParam(), 48000);
            for (int32_t k = 0; k <= c; ++k)
                altered->process (input.data() + (size_t) (k * chunk), b.data(), chunk);
        }
    }

    INSTANTIATE_TEST_SUITE_P (UpAndDown, GrainRatioTest, ::testing::Values (2.0f, 0.5f));

    //==============================================================================
    // The first grain to end hands over inside a block: its successor is placed
    // at counter + m plus the first draw (41 of 32767, well under one sample),
    // takes its length from the second draw (18467: 6254 samples) and renders
    // the rest of the same block from sample m on.
    struct HandOver
    {
        float ratio;
        int32_t blocksBefore;
        int32_t m;
        int32_t start;
    };

    class GrainHandOverTest : public ::testing::TestWithParam<HandOver>
    {
    };

    TEST_P (GrainHandOverTest, SuccessorRendersTheRestOfTheBlock)
    {
        const auto [ratio, blocksBefore, m, start] = GetParam();
        auto shifter = std::make_unique<GrainPitchShifter> (ratio, 48000);
        const auto input = noise (blockSize, 6);
        std::vector<float> output (blockSize);

        for (int32_t block = 0; block < blocksBefore; ++block)
            shifter->process (input.data(), output.data(), blockSize);

        ASSERT_EQ (shifter->getGrain (0).start, 0); // the first life still runs

        shifter->process (input.data(), output.data(), blockSize);

        const auto& successor = shifter->getGrain (0);
        EXPECT_EQ (successor.start, start);
        EXPECT_EQ (successor.length, 6254);
        EXPECT_EQ (successor.position, (float) start + (float) (blockSize - m) * ratio);
        EXPECT_TRUE (successor.active);

        for (int32_t g = 1; g < GrainPitchShifter::numGrains; ++g)
            EXPECT_EQ (shifter->getGrain (g).start, g * 666) << "grain " << g;
    }

    // Up: grain 0 covers 4000 samples at 2 per output sample, so it ends after
    // 2000 outputs, 464 samples into the fourth block. Down: 8000 outputs, 320
    // samples into the sixteenth block.
    INSTANTIATE_TEST_SUITE_P (UpAndDown, GrainHandOverTest,
                              ::testing::Values (HandOver { 2.0f, 3, 464, 2000 },
                                                 HandOver { 0.5f, 15, 320, 8000 }));
} // namespace
} // namespace corvalune
