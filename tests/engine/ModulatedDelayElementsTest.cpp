#include "engine/ModulatedAllpass.h"
#include "engine/ModulatedDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <memory>
#include <vector>

namespace corvalune
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // What differs between the two elements as seen from outside: the delay
    // they are built with, the first sample at which written settings count
    // (the allpass holds its construction delay for one update interval, the
    // line updates before its very first sample) and the memory they have.
    template <typename Element>
    struct Traits;

    template <>
    struct Traits<ModulatedAllpass>
    {
        static constexpr int32_t constructionDelay = 100;
        static constexpr int32_t firstUpdate = 8;
        static constexpr int32_t memoryLength = ModulatedAllpass::memoryLength;
    };

    template <>
    struct Traits<ModulatedDelayLine>
    {
        static constexpr int32_t constructionDelay = 1000;
        static constexpr int32_t firstUpdate = 0;
        static constexpr int32_t memoryLength = ModulatedDelayLine::memoryLength;
    };

    // Feeds the ramp 1, 2, 3, ... and reports the delay the element applied at
    // each sample. An element with coefficient 0 returns the input of D samples
    // ago read by linear interpolation, which for a ramp is exactly k + 1 - D,
    // fractional delays included. Valid once k - D >= -1 (older slots hold 0).
    template <typename Element>
    class RampProbe
    {
    public:
        explicit RampProbe (Element& e) noexcept : element (e) {}

        std::vector<double> feed (int32_t numSamples, int32_t blockSize = chunkLength)
        {
            std::vector<double> delays;
            std::vector<float> block ((size_t) blockSize);

            while (numSamples > 0)
            {
                const int32_t n = std::min (numSamples, blockSize);

                for (int32_t i = 0; i < n; ++i)
                    block[(size_t) i] = (float) (next + i + 1);

                element.process (block.data(), n);

                for (int32_t i = 0; i < n; ++i)
                    delays.push_back ((double) (next + i + 1) - (double) element.getOutput()[i]);

                next += n;
                numSamples -= n;
            }

            return delays;
        }

    private:
        Element& element;
        int64_t next = 0;
    };

    // The delay the modulation should produce at sample k when the settings
    // were written before the first sample: updates every 8 samples from
    // firstUpdate on, the j-th one at phase j * 8 * rate.
    template <typename Element>
    double expectedDelay (int64_t k, double baseDelay, double depth, double rate)
    {
        if (k < Traits<Element>::firstUpdate)
            return Traits<Element>::constructionDelay;

        const auto update = (double) ((k - Traits<Element>::firstUpdate) / 8 + 1);
        const double phase = update * 8.0 * rate;
        return baseDelay + depth * std::sin (twoPi * (phase - std::floor (phase)));
    }

    template <typename Element>
    class ModulatedDelayElementTest : public ::testing::Test
    {
    protected:
        using T = Traits<Element>;

        std::unique_ptr<Element> element = std::make_unique<Element>();
        RampProbe<Element> probe { *element };
    };

    using Elements = ::testing::Types<ModulatedAllpass, ModulatedDelayLine>;
    TYPED_TEST_SUITE (ModulatedDelayElementTest, Elements);

    TYPED_TEST (ModulatedDelayElementTest, ConstructionStateIsAPlainDelay)
    {
        const int32_t delay = TestFixture::T::constructionDelay;
        const auto delays = this->probe.feed (3 * delay);

        for (int32_t k = delay - 1; k < 3 * delay; ++k)
            ASSERT_EQ (delays[(size_t) k], delay) << "sample " << k;
    }

    TYPED_TEST (ModulatedDelayElementTest, WrittenDelayActsFromTheNextModulationUpdate)
    {
        // Written before the first sample: the allpass keeps its construction
        // delay (silence from the empty memory) until its first update.
        this->element->baseDelay = 2;
        auto delays = this->probe.feed (125);

        for (int32_t k = 0; k < 125; ++k)
        {
            if (k < TestFixture::T::firstUpdate)
            {
                EXPECT_EQ (this->element->getOutput()[k], 0.0f) << "sample " << k;
            }
            else if (k >= 1)
            {
                ASSERT_EQ (delays[(size_t) k], 2.0) << "sample " << k;
            }
        }

        // Written between updates (125 is not a multiple of 8): the read jumps
        // at sample 128, without any cross-fade.
        this->element->baseDelay = 50;
        delays = this->probe.feed (40);

        for (int32_t i = 0; i < 40; ++i)
            ASSERT_EQ (delays[(size_t) i], 125 + i < 128 ? 2.0 : 50.0) << "sample " << 125 + i;
    }

    TYPED_TEST (ModulatedDelayElementTest, ModulationIsASineSampledEveryEightSamples)
    {
        // 8 x rate = 1/64 per update: the phase walks exact binary fractions.
        constexpr double base = 300.0, depth = 40.0, rate = 1.0 / 512.0;
        std::vector<std::vector<double>> runs;

        for (const int32_t blockSize : { 1, 100, chunkLength })
        {
            auto e = std::make_unique<TypeParam>();
            e->baseDelay = (int32_t) base;
            e->depth = depth;
            e->rate = rate;
            runs.push_back (RampProbe<TypeParam> (*e).feed (3000, blockSize));
        }

        for (int64_t k = 340; k < 3000; ++k)
            ASSERT_NEAR (runs[0][(size_t) k], expectedDelay<TypeParam> (k, base, depth, rate), 0.02) << "sample " << k;

        EXPECT_EQ (runs[0], runs[1]);
        EXPECT_EQ (runs[0], runs[2]);
    }

    TYPED_TEST (ModulatedDelayElementTest, DepthReachingTheBaseDelayIsClampedUntilRewritten)
    {
        // A very low sample rate: 60 samples of depth around a 45-sample delay.
        auto& e = *this->element;
        e.baseDelay = 45;
        e.depth = 60.0f;
        e.rate = 1.0f / 128.0f; // one period per 16 updates, through s = +-1

        const auto delays = this->probe.feed (2000);
        EXPECT_EQ (e.depth, 44.0);

        const auto [low, high] = std::minmax_element (delays.begin() + 100, delays.end());
        EXPECT_NEAR (*low, 1.0, 0.02); // never shorter than one sample
        EXPECT_NEAR (*high, 89.0, 0.02);

        e.depth = 30.0f;
        this->probe.feed (8);
        EXPECT_EQ (e.depth, 30.0);
    }

    TYPED_TEST (ModulatedDelayElementTest, RateZeroFromTheStartHoldsTheBaseDelay)
    {
        this->element->baseDelay = 200;
        this->element->depth = 30.0f;
        const auto delays = this->probe.feed (2000);

        for (int32_t k = 199; k < 2000; ++k)
            ASSERT_EQ (delays[(size_t) k], 200.0) << "sample " << k;
    }

    TYPED_TEST (ModulatedDelayElementTest, RateSetToZeroHoldsTheModulatedDelay)
    {
        auto& e = *this->element;
        e.baseDelay = 200;
        e.depth = 30.0f;
        e.rate = 1.0f / 1000.0f;

        const double heldDelay = this->probe.feed (600).back();
        EXPECT_GT (std::abs (heldDelay - 200.0), 5.0); // the phase has moved

        e.rate = 0.0f;
        for (const double delay : this->probe.feed (3000))
            ASSERT_NEAR (delay, heldDelay, 0.02);
    }

    TYPED_TEST (ModulatedDelayElementTest, ClearEmptiesTheMemoryButKeepsTheModulation)
    {
        auto cleared = std::make_unique<TypeParam>();
        auto neverFed = std::make_unique<TypeParam>();

        for (auto* e : { cleared.get(), neverFed.get() })
        {
            e->baseDelay = 300;
            e->depth = 50.0f;
            e->rate = 1.0f / 700.0f;
        }

        RampProbe<TypeParam> (*cleared).feed (777);
        cleared->clear();

        const std::vector<float> silence (777, 0.0f);
        neverFed->process (silence.data(), chunkLength);
        neverFed->process (silence.data(), 777 - chunkLength);
        EXPECT_TRUE (std::all_of (cleared->getOutput(), cleared->getOutput() + chunkLength, [] (float x) { return x == 0.0f; }));

        // Same phase, counters and positions, and both memories empty: the two
        // must now agree sample for sample.
        std::vector<float> ramp (chunkLength);
        for (int32_t block = 0; block < 4; ++block)
        {
            for (int32_t i = 0; i < chunkLength; ++i)
                ramp[(size_t) i] = (float) (block * chunkLength + i + 1);

            cleared->process (ramp.data(), chunkLength);
            neverFed->process (ramp.data(), chunkLength);

            for (int32_t i = 0; i < chunkLength; ++i)
                ASSERT_EQ (cleared->getOutput()[i], neverFed->getOutput()[i]) << "block " << block << ", sample " << i;
        }
    }

    TYPED_TEST (ModulatedDelayElementTest, AnySettingsStayInsideTheMemory)
    {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float inf = std::numeric_limits<float>::infinity();
        const int32_t length = TestFixture::T::memoryLength;

        struct Settings
        {
            int32_t baseDelay;
            float depth;
            float rate;
        };

        const Settings table[] = {
            { 0, 0.0f, 0.0f },
            { -50, 10.0f, 0.01f },
            { 1000000, 0.0f, 0.0f },
            { length - 1, 5.0f, 0.01f },
            { length - 2, 0.0f, 0.0f },
            { 100, 1.0e9f, 0.01f },
            { 100, -1.0e9f, 0.01f },
            { length - 200, -1.0e9f, 0.01f },
            { 100, nan, 0.01f },
            { 100, 10.0f, inf },
            { 100, 10.0f, nan },
            { 100, 10.0f, -0.3f },
        };

        for (const auto& s : table)
        {
            auto e = std::make_unique<TypeParam>();
            e->baseDelay = s.baseDelay;
            e->depth = s.depth;
            e->rate = s.rate;

            const auto delays = RampProbe<TypeParam> (*e).feed (length + 4000);

            for (size_t k = (size_t) length; k < delays.size(); ++k)
            {
                ASSERT_GE (delays[k], 1.0 - 0.05) << "base " << s.baseDelay << ", depth " << s.depth << ", rate " << s.rate;
                ASSERT_LE (delays[k], length - 2 + 0.05) << "base " << s.baseDelay << ", depth " << s.depth << ", rate " << s.rate;
            }
        }
    }

    // Host blocks must not matter: a chunk is rendered in runs, with shortcuts
    // for runs clear of the memory's end, and every split (one sample at a
    // time included) has to give the same samples to the bit. The settings
    // put the taps inside the run being written, right at the memory's end,
    // and in between; the render goes round the memory twice.
    TYPED_TEST (ModulatedDelayElementTest, EveryBlockSplitGivesTheSameSamples)
    {
        const int32_t length = TestFixture::T::memoryLength;

        struct Settings
        {
            int32_t baseDelay;
            float depth;
            float rate;
        };

        const Settings table[] = {
            { 5, 3.0f, 0.003f },
            { 3000, 40.0f, 0.0007f },
            { length - 60, 50.0f, 0.0011f },
            { 700, 0.0f, 0.0f },
        };

        const auto render = [] (const Settings& s, const std::vector<float>& input, const std::vector<int32_t>& blocks) {
            auto e = std::make_unique<TypeParam>();
            e->baseDelay = s.baseDelay;
            e->depth = s.depth;
            e->rate = s.rate;
            if constexpr (std::is_same_v<TypeParam, ModulatedAllpass>)
                e->coefficient = 0.6f;

            std::vector<float> out;
            for (size_t start = 0, b = 0; start < input.size(); ++b)
            {
                // Empty and negative calls must change nothing.
                const int32_t block = blocks[b % blocks.size()];
                const auto n = block <= 0 ? block : (int32_t) std::min ((size_t) block, input.size() - start);
                e->process (input.data() + start, n);
                if (n <= 0)
                    continue;
                out.insert (out.end(), e->getOutput(), e->getOutput() + n);
                start += (size_t) n;
            }
            return out;
        };

        std::vector<float> input ((size_t) (2 * length + 5000));
        uint32_t state = 7;
        for (auto& x : input)
        {
            state = state * 1664525u + 1013904223u;
            x = (float) (state >> 8) / 8388608.0f - 1.0f;
        }

        for (const auto& s : table)
        {
            const auto reference = render (s, input, { 1 });

            for (const auto& blocks : std::vector<std::vector<int32_t>> { { chunkLength }, { 7, 0, 100, chunkLength, -3, 511, 3, 1 } })
            {
                const auto out = render (s, input, blocks);
                for (size_t k = 0; k < out.size(); ++k)
                    ASSERT_EQ (out[k], reference[k]) << "base " << s.baseDelay << ", sample " << k;
            }
        }
    }

    // Moves too: the delay, depth and coefficient gliding while the delay is
    // modulated, along lines or held, must give the same samples in parts of
    // any size, however a move ends within them; and so must moves that start
    // between the knots of the lines (an element whose time is not the
    // grid's: a lead of samples before the chunks).
    TYPED_TEST (ModulatedDelayElementTest, AMoveGivesTheSameSamplesInAnyParts)
    {
        struct Move
        {
            int32_t fromDelay, toDelay;
            float fromDepth, toDepth, rate;
            int32_t samples;
        };

        const Move table[] = {
            { 3000, 3000, 18.0f, 60.0f, 1.0f / 3000.0f, 960 },  // depth, fast modulation
            { 2000, 2600, 20.0f, 20.0f, 1.0f / 20000.0f, 960 }, // a size step, bounded in speed
            { 2600, 2000, 0.0f, 0.0f, 0.0f, 960 },              // unmodulated
            { 40, 300, 10.0f, 30.0f, 1.0f / 500.0f, 100 },      // short delays, fast
        };

        const auto render = [] (const Move& m, int32_t lead, const std::vector<int32_t>& parts) {
            auto e = std::make_unique<TypeParam>();
            if constexpr (std::is_same_v<TypeParam, ModulatedAllpass>)
                e->coefficient = 0.6f;
            e->rate = m.rate;
            e->moveTo ({ m.fromDelay, m.fromDepth, 0.6f }, 0);

            std::vector<float> input ((size_t) chunkLength), out;
            if (lead > 0)
                e->process (input.data(), lead);
            uint32_t state = 3;
            for (int32_t chunk = 0; chunk < 40; ++chunk)
            {
                for (auto& x : input)
                {
                    state = state * 1664525u + 1013904223u;
                    x = (float) (state >> 8) / 8388608.0f - 1.0f;
                }
                if (chunk == 10 || chunk == 14) // the second starts from where the first stands
                    e->moveTo ({ chunk == 10 ? m.toDelay : m.fromDelay, chunk == 10 ? m.toDepth : m.fromDepth,
                                 chunk == 10 ? 0.4f : 0.6f },
                               m.samples);
                for (int32_t done = 0, p = 0; done < chunkLength; ++p)
                {
                    const int32_t n = std::min (parts[(size_t) p % parts.size()], chunkLength - done);
                    e->process (input.data() + done, n);
                    out.insert (out.end(), e->getOutput(), e->getOutput() + n);
                    done += n;
                }
            }
            return out;
        };

        for (const auto& m : table)
            for (const int32_t lead : { 0, 13 })
            {
                const auto whole = render (m, lead, { chunkLength });
                for (const auto& parts : std::vector<std::vector<int32_t>> { { 16 }, { 1 }, { 7, 100, 3, 64, 33 } })
                    ASSERT_EQ (render (m, lead, parts), whole)
                        << "delay " << m.fromDelay << " -> " << m.toDelay << ", lead " << lead << ", parts of " << parts[0];
            }
    }

    //==============================================================================
    // The allpass proper: its coefficient and the optional interpolation.

    class AllpassImpulseTest : public ::testing::TestWithParam<int32_t>
    {
    };

    TEST_P (AllpassImpulseTest, RespondsWithMinusGThenGeometricEchoesEveryDelay)
    {
        constexpr float g = 0.73f;
        const int32_t delay = GetParam();
        auto allpass = std::make_unique<ModulatedAllpass>();
        allpass->coefficient = g;
        allpass->baseDelay = delay;

        const float silence[8] = {};
        allpass->process (silence, 8); // let the first update take the delay

        const int32_t total = 6 * delay + 1;
        std::vector<float> input ((size_t) total, 0.0f), response;
        input[0] = 1.0f;

        for (int32_t offset = 0; offset < total; offset += 64)
        {
            const int32_t n = std::min (64, total - offset);
            allpass->process (input.data() + offset, n);
            response.insert (response.end(), allpass->getOutput(), allpass->getOutput() + n);
        }

        for (int32_t k = 0; k < total; ++k)
        {
            double expected = 0.0;
            if (k == 0)
                expected = -g;
            else if (k % delay == 0)
                expected = (1.0 - (double) g * g) * std::pow ((double) g, k / delay - 1);

            ASSERT_NEAR (response[(size_t) k], expected, 1.0e-6) << "sample " << k;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Delays, AllpassImpulseTest, ::testing::Values (1, 37, 500));

    TEST (ModulatedAllpass, WithoutInterpolationTheReadSnapsToTheWholeSample)
    {
        auto smooth = std::make_unique<ModulatedAllpass>();
        auto snapped = std::make_unique<ModulatedAllpass>();

        for (auto* e : { smooth.get(), snapped.get() })
        {
            e->baseDelay = 200;
            e->depth = 40.0f;
            e->rate = 1.0f / 900.0f;
        }

        snapped->interpolate = false;

        const auto exact = RampProbe<ModulatedAllpass> (*smooth).feed (3000);
        const auto whole = RampProbe<ModulatedAllpass> (*snapped).feed (3000);
        int32_t fractional = 0;

        for (size_t k = 250; k < exact.size(); ++k)
        {
            ASSERT_EQ (whole[k], std::floor (whole[k])) << "sample " << k;
            ASSERT_GE (exact[k] - whole[k], -0.02) << "sample " << k;
            ASSERT_LT (exact[k] - whole[k], 1.02) << "sample " << k;

            if (exact[k] - whole[k] > 0.1)
                ++fractional;
        }

        EXPECT_GT (fractional, 1000);
    }
} // namespace
} // namespace corvalune
