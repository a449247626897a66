/*
 * Measures the whole engine's impulse response. Each run sets all 17 normalised parameters,
 * renders a unit impulse in 512-sample blocks and sums left and right energy per sample.
 * Reverberation time comes from backward-integrated energy. The tests check that longer decay
 * settings lengthen it by the same amount, that freeze holds the tail, and that
 * estimateTailSeconds covers the measured 60 dB fall without overstating it.
 */
#include "EngineTestSupport.h"
#include "engine/TailEstimate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;
using namespace corvalune;

namespace
{
// Used both for the engine and for every seconds-to-samples conversion here.
constexpr int rate = 48000;

// Impulse response of an engine with flat tone controls, the given decay and
// freeze, rendered in 512-sample blocks; both outputs summed in energy.
std::vector<double> impulseEnergy (double decayNormalised, bool frozen, double seconds)
{
    auto engine = std::make_unique<ReverbEngine> (rate, false);
    // The third value is the decay and the last the freeze switch; the rest stay fixed across
    // calls.
    const float values[numParameters] = { 0.0f, 1.0f, (float) decayNormalised, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.2f, 0.3f,
                                          1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, frozen ? 1.0f : 0.0f };
    setAll (*engine, values);

    std::vector<float> input ((size_t) (seconds * rate), 0.0f);
    // The same buffer feeds both inputs, so the impulse reaches both channels.
    input[0] = 1.0f;
    const auto out = render (*engine, input, input, 512);

    std::vector<double> energy (input.size());
    for (size_t i = 0; i < energy.size(); ++i)
        energy[i] = (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];
    return energy;
}

// Reverberation time from the backward-integrated decay, fitted between -5 and
// -35 dB and extrapolated to 60 dB.
double t60Of (const std::vector<double>& energy)
{
    std::vector<double> remaining (energy.size());
    double sum = 0.0;
    // Runs from the last index down to 0: remaining[i] is the energy from i to the end, and
    // remaining[0] the total.
    for (size_t i = energy.size(); i-- > 0;)
        remaining[i] = (sum += energy[i]);

    // 0 dB at the first sample, never rising after it, because remaining only shrinks.
    const auto levelAt = [&] (size_t i) { return 10.0 * std::log10 (remaining[i] / remaining[0]); };
    size_t start = 0, end = 0;
    // Stops at the first sample at or below -5 dB; end then advances to the first at or below -35
    // dB.
    while (start < energy.size() && levelAt (start) > -5.0)
        ++start;
    end = start;
    while (end < energy.size() && levelAt (end) > -35.0)
        ++end;

    // Scales the fitted slope to 60 dB: a 30 dB fall over 0.5 s gives 60 × 0.5 / 30 = 1.0 s.
    return 60.0 * (double) (end - start) / rate / (levelAt (start) - levelAt (end));
}

double decayNormalisedFor (double seconds)
{
    // Maps seconds onto the normalised decay logarithmically. 0.05 s gives log10 (1) / 3 = 0, and
    // 60 s gives log10 (1000) / 3 = 1.
    return std::log10 (1.0 + (seconds - 0.05) * 999.0 / 59.95) / 3.0;
}

double rmsOver (const std::vector<double>& energy, double from, double to)
{
    double sum = 0.0;
    // Window ends in seconds become sample indices; the root of the mean energy is the RMS.
    const auto first = (size_t) (from * rate), last = (size_t) (to * rate);
    for (size_t i = first; i < last; ++i)
        sum += energy[i];
    return std::sqrt (sum / (double) (last - first));
}
} // namespace

// With flat tone controls every extra second of decay adds a second to the
// measured reverberation time; the diffusers' build-up adds a fixed part.
TEST (EngineDecay, ImpulseResponseFallsAtTheRateTheDecaySets)
{
    const double shortT60 = t60Of (impulseEnergy (decayNormalisedFor (1.0), false, 4.0));
    // Rendered for 10 s so the longer decay reaches -35 dB inside the buffer.
    const double longT60 = t60Of (impulseEnergy (decayNormalisedFor (3.0), false, 10.0));

    EXPECT_GT (shortT60, 1.0);
    EXPECT_LT (shortT60, 2.0);
    EXPECT_GT (longT60, 3.0);
    EXPECT_LT (longT60, 4.0);
    EXPECT_NEAR (longT60 - shortT60, 2.0, 0.3);
}

TEST (EngineDecay, FreezeHoldsTheTail)
{
    const auto frozen = impulseEnergy (decayNormalisedFor (1.0), true, 6.0);
    const auto free = impulseEnergy (decayNormalisedFor (1.0), false, 6.0);

    // Frozen, the late window keeps at least half the earlier level; free, it must fall below a
    // thousandth of the opening half second, i.e. 60 dB.
    EXPECT_GT (rmsOver (frozen, 4.0, 6.0), 0.5 * rmsOver (frozen, 1.5, 3.5));
    EXPECT_LT (rmsOver (free, 4.0, 6.0), 0.001 * rmsOver (free, 0.0, 0.5));
}

// The tail reported to hosts lasts at least until the impulse response has
// lost 60 dB of its energy, without overstating it wildly.
TEST (EngineDecay, ReportedTailCoversTheMeasuredDecay)
{
    struct Case
    {
        float decay, diffuse, earlySize, lateSize, stages;
    };
    // The all-zero case checks the shortest setting, where the decay part is smallest.
    const Case cases[] = {
        { (float) decayNormalisedFor (1.0), 1.0f, 0.5f, 1.0f, 0.5f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f },
        { (float) decayNormalisedFor (0.5), 0.0f, 0.3f, 0.5f, 0.3f },
    };

    for (const auto& c : cases)
    {
        const float values[numParameters] = { 0.0f, 1.0f, c.decay, c.diffuse, c.earlySize, c.lateSize, 0.0f, 1.0f, 0.2f, 0.3f,
                                              1.0f, 1.0f, c.stages, 0.0f, 0.0f, 0.0f, 0.0f };
        auto engine = std::make_unique<ReverbEngine> (rate, false);
        setAll (*engine, values);

        const double reported = estimateTailSeconds (values, rate);
        // Renders half as long again as reported, capped at 30 s, so a measured fall beyond the
        // report would still show.
        std::vector<float> input ((size_t) (std::min (reported * 1.5, 30.0) * rate), 0.0f);
        input[0] = 1.0f;
        const auto out = render (*engine, input, input, 512);

        double total = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            total += (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];

        double remaining = total;
        size_t fallen = 0;
        // Counts samples until at most a millionth of the energy remains, which is 60 dB down.
        while (fallen < input.size() && remaining > total * 1.0e-6)
        {
            remaining -= (double) out.left[fallen] * out.left[fallen] + (double) out.right[fallen] * out.right[fallen];
            ++fallen;
        }

        const double measured = (double) fallen / rate;
        EXPECT_GE (reported, measured) << "decay " << c.decay << ", diffuse " << c.diffuse;
        // Allows four times the measured time plus half a second before the report counts as
        // overstated.
        EXPECT_LT (reported, 4.0 * measured + 0.5) << "decay " << c.decay << ", diffuse " << c.diffuse;
    }
}
