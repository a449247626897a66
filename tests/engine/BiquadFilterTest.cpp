/*
 * Checks a second-order filter in four kinds (low-pass, high-pass, low shelf, high shelf) against
 * closed-form values. Every filter is built the same way: init with kind and rate, then frequency
 * and gain, and only then computeCoefficients, because the coefficients are read from those
 * fields. Gain is measured by driving a sine through one sample at a time and correlating the
 * output with sine and cosine. Further tests check that 0 dB shelves pass noise, that shelf gain
 * is clamped, that extreme rates and corners stay stable, that setSampleRate matches a fresh
 * filter, and that retuning keeps the filter's state while clear drops it.
 */
#include "engine/BiquadFilter.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace corvalune
{
namespace
{
    // Used only to turn a sample index into a sine phase in gainDbAt.
    constexpr double twoPi = 6.283185307179586;

    // Returned by value, so each test owns its own state. The default 0 dB gain is what the low-
    // and high-pass cases pass.
    BiquadFilter makeFilter (BiquadFilter::Kind kind, int32_t rate, float frequency, float gainDb = 0.0f)
    {
        BiquadFilter filter;
        filter.init (kind, rate);
        filter.frequency = frequency;
        filter.setGainDb (gainDb);
        filter.computeCoefficients();
        return filter;
    }

    using enginetest::noise;

    // A NaN or infinity in any of these five would spoil every later sample, so tests assert this
    // before measuring.
    bool coefficientsFinite (const BiquadFilter& f)
    {
        return std::isfinite (f.b0) && std::isfinite (f.b1) && std::isfinite (f.b2)
               && std::isfinite (f.a1) && std::isfinite (f.a2);
    }

    // Steady-state gain at one frequency: settle for half a second, then take
    // the amplitude of the output's component at that frequency over a whole
    // number of periods.
    double gainDbAt (BiquadFilter filter, double hz)
    {
        const double rate = filter.sampleRate;
        const double period = rate / hz;
        const auto settle = (int64_t) (rate * 0.5);
        // Rounds half a second up to a whole number of periods, so the sine and cosine sums below
        // cancel each other's cross-terms. At 44100 Hz and 15 Hz the period is 2940 samples, 22050
        // / 2940 = 7.5 rounds up to 8, and the window is 23520 samples.
        const auto window = (int64_t) std::llround (std::ceil (rate * 0.5 / period) * period);
        double inPhase = 0.0, quadrature = 0.0;

        for (int64_t k = 0; k < settle + window; ++k)
        {
            // Taken from k directly rather than accumulated, so rounding does not build up over
            // the many samples.
            const double phase = twoPi * hz * (double) k / rate;
            auto x = (float) std::sin (phase);
            // Filters in place: x now holds the output sample that is correlated below.
            filter.process (&x, 1);

            if (k >= settle)
            {
                // Correlating with both sine and cosine captures the output's component at hz
                // whatever phase shift the filter adds.
                inPhase += (double) x * std::sin (phase);
                quadrature += (double) x * std::cos (phase);
            }
        }

        // Over whole periods sin² averages 1/2, hence the factor 2 / window. An output equal to
        // the input gives inPhase = window / 2 and quadrature near 0, so the amplitude is 1, which
        // is 0 dB.
        const double amplitude = 2.0 / (double) window * std::hypot (inPhase, quadrature);
        return 20.0 * std::log10 (amplitude);
    }

    //==============================================================================
    struct Response
    {
        int32_t rate;
        BiquadFilter::Kind kind;
        float cornerHz;
        float gainDb;
        // The sine frequency measured, the closed-form gain expected there, and the allowed
        // deviation in either direction.
        double probeHz;
        double expectedDb;
        double toleranceDb;
    };

    class BiquadResponseTest : public ::testing::TestWithParam<Response>
    {
    };

    TEST_P (BiquadResponseTest, GainAtProbeFrequency)
    {
        const auto& r = GetParam();
        const auto filter = makeFilter (r.kind, r.rate, r.cornerHz, r.gainDb);
        // Stops before measuring, so bad coefficients fail here rather than as a puzzling gain.
        ASSERT_TRUE (coefficientsFinite (filter));
        EXPECT_NEAR (gainDbAt (filter, r.probeHz), r.expectedDb, r.toleranceDb);
    }

    // Low- and high-pass have q = 0.5: two real poles at the corner, -6.02 dB
    // there and 1 / (1 + W^2) elsewhere, W being the prewarped frequency ratio
    // (or its inverse for the high-pass). A shelf of V reaches its full gain
    // far from the corner and sqrt ((1 + V^2) / 2) at the corner: +-7.40 dB
    // for +-10 dB.
    constexpr auto lp = BiquadFilter::lowPass;
    constexpr auto hp = BiquadFilter::highPass;
    constexpr auto ls = BiquadFilter::lowShelf;
    constexpr auto hs = BiquadFilter::highShelf;

    // Worked case: low-pass at 1000 Hz, probed at 50 Hz, 44100 Hz rate. W = tan(π·50/44100) /
    // tan(π·1000/44100) ≈ 0.003562 / 0.07136 ≈ 0.0499, 1 + W² ≈ 1.00249, which is -0.0216 dB.
    // High-pass at 100 Hz probed at 10 Hz: inverse W ≈ 10, 1 / 101 gives -40.1 dB.
    INSTANTIATE_TEST_SUITE_P (
        Kinds, BiquadResponseTest,
        ::testing::Values (Response { 44100, ls, 150.0f, -10.0f, 15.0, -10.0, 0.2 },
                           Response { 44100, ls, 150.0f, -10.0f, 150.0, -7.40, 0.05 },
                           Response { 44100, ls, 150.0f, -10.0f, 10000.0, 0.0, 0.02 },
                           Response { 44100, ls, 150.0f, 10.0f, 15.0, 10.0, 0.2 },
                           Response { 44100, ls, 150.0f, 10.0f, 150.0, 7.40, 0.05 },
                           Response { 44100, hs, 4000.0f, -10.0f, 18000.0, -10.0, 0.2 },
                           Response { 44100, hs, 4000.0f, -10.0f, 4000.0, -7.40, 0.05 },
                           Response { 44100, hs, 4000.0f, -10.0f, 100.0, 0.0, 0.02 },
                           Response { 44100, hs, 4000.0f, 10.0f, 18000.0, 10.0, 0.2 },
                           Response { 44100, lp, 1000.0f, 0.0f, 1000.0, -6.02, 0.05 },
                           Response { 44100, lp, 1000.0f, 0.0f, 50.0, -0.0216, 0.005 },
                           Response { 44100, lp, 1000.0f, 0.0f, 10000.0, -43.5, 0.3 },
                           Response { 44100, lp, 16000.0f, 0.0f, 100.0, 0.0, 0.02 },
                           Response { 44100, lp, 16000.0f, 0.0f, 16000.0, -6.02, 0.2 },
                           Response { 44100, hp, 100.0f, 0.0f, 100.0, -6.02, 0.05 },
                           Response { 44100, hp, 100.0f, 0.0f, 10.0, -40.1, 0.3 },
                           Response { 44100, hp, 100.0f, 0.0f, 5000.0, 0.0, 0.02 },
                           Response { 192000, hp, 20.0f, 0.0f, 20.0, -6.02, 0.05 },
                           Response { 1200000, hp, 20.0f, 0.0f, 5000.0, 0.0, 0.1 }));

    //==============================================================================
    class FlatShelfTest : public ::testing::TestWithParam<int32_t>
    {
    };

    // Exact up to float rounding, which the poles near z = 1 amplify at low
    // frequencies (more so the higher the rate): about -80 dB at 96 kHz.
    TEST_P (FlatShelfTest, ZeroDecibelShelvesPassTheSignal)
    {
        // Seed 1, uniform in [-1, 1).
        const auto input = noise (20000, 1);

        // Each shelf is built at the default 0 dB gain from makeFilter.
        for (const auto& [kind, corner] : { std::pair { BiquadFilter::lowShelf, 150.0f }, std::pair { BiquadFilter::highShelf, 4000.0f } })
        {
            auto filter = makeFilter (kind, GetParam(), corner);
            auto output = input;
            filter.process (output.data(), (int32_t) output.size());

            // The bound of 5e-4 is about -66 dB against full scale, loose enough for the
            // low-frequency rounding noted above.
            for (size_t k = 0; k < input.size(); ++k)
                ASSERT_NEAR (output[k], input[k], 5.0e-4f) << "kind " << kind << ", sample " << k;
        }
    }

    // At 1234 Hz the high shelf's 4000 Hz corner lies above half the rate (617 Hz), and flat must
    // still mean flat.
    INSTANTIATE_TEST_SUITE_P (Rates, FlatShelfTest, ::testing::Values (1234, 44100, 48000, 96000));

    //==============================================================================
    TEST (BiquadFilter, ShelfGainIsClampedToSixtyDecibels)
    {
        // Pairs of requested and stored gain. Values beyond ±60 dB are clamped. Both 60 itself and
        // values within range must come back unchanged, which is why the test compares exactly.
        const std::pair<float, float> cases[] = { { 75.0f, 60.0f }, { -75.0f, -60.0f }, { 60.0f, 60.0f }, { -7.5f, -7.5f } };

        for (const auto& [requested, stored] : cases)
        {
            BiquadFilter filter;
            filter.init (BiquadFilter::lowShelf, 48000);
            filter.setGainDb (requested);
            EXPECT_EQ (filter.getGainDb(), stored) << requested;
        }
    }

    // The corner approximation diverges at half the sample rate, and a corner
    // far below the rate leaves float coefficients on the edge of stability;
    // hosts run anywhere from 1 kHz to beyond 1 MHz.
    struct Extreme
    {
        int32_t rate;
        BiquadFilter::Kind kind;
        float frequency;
    };

    class BiquadExtremeTest : public ::testing::TestWithParam<Extreme>
    {
    };

    TEST_P (BiquadExtremeTest, StaysFiniteAndStable)
    {
        const auto [rate, kind, frequency] = GetParam();
        // Every kind gets the same -10 dB request.
        auto filter = makeFilter (kind, rate, frequency, -10.0f);
        ASSERT_TRUE (coefficientsFinite (filter));

        auto block = noise (20000, 2);
        filter.process (block.data(), (int32_t) block.size());
        // The input stays inside [-1, 1), so an output beyond 10 can only come from runaway
        // feedback.
        for (const float y : block)
            ASSERT_LT (std::abs (y), 10.0f);

        // Ringing dies away: the poles are inside the unit circle.
        std::vector<float> silence ((size_t) std::max (rate, 20000), 0.0f);
        // At least a second of zeros, and 20000 samples at the low rates; only the final sample is
        // judged.
        filter.process (silence.data(), (int32_t) silence.size());
        EXPECT_LT (std::abs (silence.back()), 1.0e-4f);
    }

    // Corners at or past half the rate (16000 Hz at 1234, 32000 and 44100 Hz; 200 Hz at 1000 Hz),
    // and corners tens of thousands of times below the rate at 384 kHz and 1.2 MHz.
    INSTANTIATE_TEST_SUITE_P (RatesAndCorners, BiquadExtremeTest,
                              ::testing::Values (Extreme { 1234, BiquadFilter::lowPass, 16000.0f },
                                                 Extreme { 1234, BiquadFilter::highPass, 2000.0f },
                                                 Extreme { 1234, BiquadFilter::lowShelf, 150.0f },
                                                 Extreme { 1234, BiquadFilter::highShelf, 4000.0f },
                                                 Extreme { 1000, BiquadFilter::lowPass, 200.0f },
                                                 Extreme { 32000, BiquadFilter::lowPass, 16000.0f },
                                                 Extreme { 44100, BiquadFilter::lowPass, 16000.0f },
                                                 Extreme { 384000, BiquadFilter::highPass, 20.0f },
                                                 Extreme { 1200000, BiquadFilter::highPass, 20.0f },
                                                 Extreme { 1200000, BiquadFilter::highShelf, 150.0f },
                                                 Extreme { 1200000, BiquadFilter::lowShelf, 150.0f }));

    //==============================================================================
    TEST (BiquadFilter, NewSampleRateActsLikeAFreshFilter)
    {
        const auto input = noise (4096, 3);

        for (const auto kind : { BiquadFilter::lowPass, BiquadFilter::highPass, BiquadFilter::lowShelf, BiquadFilter::highShelf })
        {
            // Runs noise through first, so this filter carries a non-zero history into the rate
            // change.
            auto moved = makeFilter (kind, 48000, 2000.0f, -6.0f);
            auto block = input;
            moved.process (block.data(), (int32_t) block.size());
            // The exact comparison below holds only if this leaves no trace of the 48 kHz history
            // and retunes to 96 kHz.
            moved.setSampleRate (96000);

            auto fresh = makeFilter (kind, 96000, 2000.0f, -6.0f);

            auto a = input, b = input;
            moved.process (a.data(), (int32_t) a.size());
            fresh.process (b.data(), (int32_t) b.size());
            EXPECT_EQ (a, b) << "kind " << kind;
        }
    }

    TEST (BiquadFilter, RetuningKeepsTheHistoryAndClearForgetsIt)
    {
        auto filter = makeFilter (BiquadFilter::lowPass, 48000, 500.0f);
        auto block = noise (1000, 4);
        filter.process (block.data(), (int32_t) block.size());

        filter.frequency = 3000.0f;
        // Recomputing coefficients alone must not reset the filter's stored samples.
        filter.computeCoefficients();

        float silence[64] = {};
        filter.process (silence, 64);
        // A silent input can only produce non-zero output from the history left by the noise.
        EXPECT_NE (silence[0], 0.0f); // still ringing from before the change

        filter.clear();
        // Refilled because the process call above overwrote the buffer in place.
        std::fill (std::begin (silence), std::end (silence), 0.0f);
        filter.process (silence, 64);
        EXPECT_TRUE (std::all_of (std::begin (silence), std::end (silence), [] (float y) { return y == 0.0f; }));
    }
} // namespace
} // namespace corvalune
