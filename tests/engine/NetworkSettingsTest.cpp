/*
 * Checks how ReverbEngine turns its normalised size, decay, diffuse and modulation settings into
 * the delays, gains, coefficients, depths and rates of its elements. Each case builds a fresh
 * engine at one sample rate and sets a few parameters through setParameter. It then reads the
 * elements back through getDiffuser, getTankAllpass, getLine and getFeedbackGain. The delays are
 * compared as exact sample counts, so any change to scaling or rounding shows up here.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;
using namespace corvalune;

namespace
{
// One sample rate and two normalised sizes, with the base delays, in samples, expected for the
// twelve diffusers, four tank-allpass slots and four lines.
struct DelayCase
{
    int rate;
    float earlySize; // normalised
    float lateSize;  // normalised
    int diffusers[12];
    int slots[4];
    int lines[4];
};

// Diffuser, tank-slot and line delays in samples for sizes at their ends.
const DelayCase delayCases[] = {
    { 48000, 1.0f, 1.0f, { 2726, 2837, 3128, 3231, 3350, 3482, 3631, 3878, 3991, 4149, 4331, 4617 }, { 3374, 3768, 4220, 4423 }, { 3526, 4606, 4997, 5660 } },
    { 48000, 0.0f, 0.0f, { 272, 283, 312, 323, 335, 348, 363, 387, 399, 414, 433, 461 }, { 944, 1055, 1181, 1238 }, { 352, 460, 499, 566 } },
    { 44100, 1.0f, 1.0f, { 2504, 2607, 2874, 2968, 3077, 3199, 3336, 3563, 3667, 3812, 3979, 4242 }, { 3100, 3462, 3877, 4064 }, { 3239, 4231, 4591, 5200 } },
};
} // namespace

TEST (NetworkSettings, DelaysFollowTheSizesAndTheRate)
{
    for (const auto& c : delayCases)
    {
        auto engine = std::make_unique<ReverbEngine> (c.rate, false);
        engine->setParameter (earlySizeIndex, c.earlySize);
        engine->setParameter (lateSizeIndex, c.lateSize);

        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (engine->getDiffuser (i).baseDelay, c.diffusers[i]) << c.rate << " Hz, diffuser " << i;
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ (engine->getTankAllpass (j).baseDelay, c.slots[j]) << c.rate << " Hz, slot " << j;
            EXPECT_EQ (engine->getLine (j).baseDelay, c.lines[j]) << c.rate << " Hz, line " << j;
        }
    }
}

// Modulate at 1 gives the deepest modulation. The delays at 192 kHz are close to four times the 48
// kHz ones without being exact: diffuser 11 is 18469 against 4 × 4617 = 18468.
TEST (NetworkSettings, LongestDelaysAt192kHzFitTheirMemories)
{
    auto engine = std::make_unique<ReverbEngine> (192000, false);
    engine->setParameter (earlySizeIndex, 1.0);
    engine->setParameter (lateSizeIndex, 1.0);
    engine->setParameter (modulateIndex, 1.0);

    EXPECT_EQ (engine->getDiffuser (11).baseDelay, 18469);
    EXPECT_EQ (engine->getTankAllpass (3).baseDelay, 17694);
    EXPECT_EQ (engine->getLine (3).baseDelay, 22643);
    // Base delay plus modulation depth must stay below the fixed memory length, or the modulated
    // read would reach past the stored samples.
    EXPECT_LT (engine->getDiffuser (11).baseDelay + engine->getDiffuser (11).depth, ModulatedAllpass::memoryLength);
    EXPECT_LT (engine->getLine (0).baseDelay + engine->getLine (0).depth, ModulatedDelayLine::memoryLength);
}

TEST (NetworkSettings, LoopGainFallsSixtyDecibelsOverTheDecay)
{
    struct Case
    {
        double decay;
        float lateSize;
        float gain;
    };
    // Each row gives a decay in seconds, a late size and the expected loop gain. At late size 1,
    // the rows for 5 s (0.81283) and 60 s (0.98288) both fit 10^(−3·T/decay) with the same T of
    // about 0.15 s. So the gain falls 60 dB after decay/T passes of the loop.
    const Case cases[] = { { 5.0, 0.0f, 0.93657f }, { 5.0, 1.0f, 0.81283f }, { 1.0, 0.4f / 0.9f, 0.48062f }, { 60.0, 1.0f, 0.98288f } };

    for (const auto& c : cases)
    {
        // The normalised value whose real decay is the wanted number of seconds.
        const double x = std::log10 (1.0 + (c.decay - 0.05) * 999.0 / 59.95) / 3.0;
        // The line above inverts real = 0.05 + (10^(3x) − 1) · 59.95 / 999, which maps x = 0 to
        // 0.05 s and x = 1 to 60 s. For example, 5 s gives x ≈ 0.64.
        auto engine = std::make_unique<ReverbEngine> (48000, false);
        engine->setParameter (decayIndex, x);
        engine->setParameter (lateSizeIndex, c.lateSize);
        EXPECT_NEAR (engine->getFeedbackGain(), c.gain, 5e-5) << c.decay << " s at late size " << c.lateSize;
    }
}

TEST (NetworkSettings, ControlsShapeTheElements)
{
    auto engine = std::make_unique<ReverbEngine> (48000, false);
    engine->setParameter (diffuseIndex, 0.0);
    engine->setParameter (modulateIndex, 1.0);
    // Diffuse 0 gives the highest allpass coefficients checked below, and diffuse 1 lowers tank
    // slot 3 to 0.5. Modulate 1 sets the full depths.
    engine->setParameter (modRateIndex, 0.5); // 1x the table rates

    EXPECT_FLOAT_EQ (engine->getTankAllpass (0).coefficient, 0.97f);
    EXPECT_FLOAT_EQ (engine->getDiffuser (0).coefficient, 0.73f);
    EXPECT_FLOAT_EQ (engine->getDiffuser (0).depth, 60.0f);
    EXPECT_FLOAT_EQ (engine->getTankAllpass (2).depth, 60.0f);
    EXPECT_DOUBLE_EQ (engine->getLine (0).depth, 200.0);
    EXPECT_DOUBLE_EQ (engine->getLine (3).depth, 25.0);
    // Rates are in cycles per sample, so 1.45 Hz at 48 kHz is 1.45 / 48000.
    EXPECT_FLOAT_EQ (engine->getDiffuser (4).rate, 1.45f / 48000.0f);
    // Diffusers 5 and 11 are left unmodulated even at full modulation.
    EXPECT_FLOAT_EQ (engine->getDiffuser (5).rate, 0.0f);
    EXPECT_FLOAT_EQ (engine->getDiffuser (11).rate, 0.0f);
    EXPECT_NEAR (engine->getLine (2).rate, 0.59 / 48000.0, 1e-12);

    engine->setParameter (diffuseIndex, 1.0);
    EXPECT_FLOAT_EQ (engine->getTankAllpass (3).coefficient, 0.5f);

    // The slots ahead of lines 2 and 3 stay plain 100-sample delays.
    for (int slot = 4; slot < 8; ++slot)
    {
        // This holds even with Modulate and Diffuse both set to 1 above.
        EXPECT_EQ (engine->getTankAllpass (slot).baseDelay, 100) << slot;
        EXPECT_EQ (engine->getTankAllpass (slot).coefficient, 0.0f) << slot;
        EXPECT_EQ (engine->getTankAllpass (slot).depth, 0.0f) << slot;
    }
}
