/*
 * Tests ParameterHandOver, which queues parameter values and reset requests from any thread and
 * passes them to a pair of engines only inside applyPending. applyPending returns whether anything
 * was pending, and a second call with nothing new returns false. The tests cover last-value-wins
 * per index, the order of values then reset, indices outside the table, and concurrent writers
 * while the audio thread applies and renders.
 */
#include "EngineTestSupport.h"
#include "engine/ParameterHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace enginetest;
using namespace corvalune;

TEST (ParameterHandOver, AppliesLatestValuesThenTheReset)
{
    ParameterHandOver handOver;
    auto first = makeAudibleEngine (48000, false);
    auto second = makeAudibleEngine (48000, true);

    const auto input = noise (4096, 1);
    const auto before = render (*first, input, input, 512);
    // A non-zero tail here makes the all-zero check after the reset meaningful.
    ASSERT_NE (before.left.back(), 0.0f);

    handOver.pushParameter (decayIndex, 0.1);
    handOver.pushParameter (decayIndex, 1.0); // the later value wins
    handOver.pushParameter (freezeIndex, 1.0);
    handOver.requestReset();
    EXPECT_FALSE (first->isFrozen()); // nothing reaches the engines before the boundary

    EXPECT_TRUE (handOver.applyPending (*first, *second));
    // Decay 1.0 is the top of the decay curve, 60 s, so this shows the later push replaced the
    // earlier 0.1.
    EXPECT_FLOAT_EQ (first->getDecaySeconds(), 60.0f);
    EXPECT_FLOAT_EQ (second->getDecaySeconds(), 60.0f);
    EXPECT_TRUE (first->isFrozen() && second->isFrozen());
    // The first call drained every pending value and the reset, so nothing is left.
    EXPECT_FALSE (handOver.applyPending (*first, *second));

    // The reset cleared the tail.
    const std::vector<float> silence (4096, 0.0f);
    const auto out = render (*first, silence, silence, 512);
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float s) { return s == 0.0f; }));
}

TEST (ParameterHandOver, IgnoresIndicesOutsideTheTable)
{
    ParameterHandOver handOver;
    auto first = makeAudibleEngine (48000, false);
    auto second = makeAudibleEngine (48000, true);
    handOver.pushParameter (-1, 1.0);
    // 17 lies one past Freeze, the last index at 16.
    handOver.pushParameter (17, 1.0);
    EXPECT_FALSE (handOver.applyPending (*first, *second));
}

// Run under ThreadSanitizer by the test script: writers on two threads, the
// audio thread applying and rendering, no lock anywhere.
TEST (ParameterHandOver, WritersOnOtherThreadsRaceNothing)
{
    ParameterHandOver handOver;
    auto first = makeAudibleEngine (48000, false);
    auto second = makeAudibleEngine (48000, true);
    std::atomic<bool> running { true };

    // Pushes every parameter, with Decay pinned at 0.3 and the rest random, then a reset, over and
    // over until running goes false.
    const auto writer = [&] (unsigned seed) {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> value (0.0, 1.0);
        while (running.load())
        {
            for (int index = 0; index < numParameters; ++index)
                handOver.pushParameter (index, index == decayIndex ? 0.3 : value (generator));
            handOver.requestReset();
        }
    };

    std::thread writerA (writer, 1u);
    std::thread writerB (writer, 2u);

    const auto input = noise (256, 3);
    std::vector<float> left (256), right (256);
    for (int block = 0; block < 400; ++block)
    {
        handOver.applyPending (*first, *second);
        first->process (input.data(), input.data(), left.data(), right.data(), 256);
        second->process (input.data(), input.data(), left.data(), right.data(), 256);
        for (float s : left)
            ASSERT_TRUE (std::isfinite (s));
    }

    // The writers stop only after the audio loop and are joined before handOver and the engines
    // are destroyed. A joinable std::thread that is destroyed calls std::terminate.
    running = false;
    writerA.join();
    writerB.join();
}
