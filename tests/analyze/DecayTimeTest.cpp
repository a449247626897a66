#include "ImpulseAnalysis.h"
#include "ReportText.h"
#include "SyntheticResponse.h"

#include <gtest/gtest.h>

namespace
{
constexpr double tolerance = 0.05;

// Index of a band in the report: the octave bands in order, then broadband.
constexpr size_t band1k = 3, band8k = 6;

// Decay times by band index (125 Hz .. 8 kHz, broadband); 0 is not checked.
using DecayTimes = std::array<double, 8>;

DecayTimes bandsFrom (size_t first, double t60)
{
    DecayTimes times {};
    std::fill (times.begin() + (long) first, times.end(), t60);
    return times;
}

DecayTimes everyBand (double t60)
{
    return bandsFrom (0, t60);
}

struct KnownDecay
{
    const char* name;
    SyntheticResponse response;
    DecayTimes expected;
};

void PrintTo (const KnownDecay& known, std::ostream* out)
{
    *out << known.name;
}

void expectNear (const std::optional<double>& measured, double truth, const char* measure, const BandDecay& band)
{
    ASSERT_TRUE (measured.has_value()) << measure << " missing in " << band.label;
    EXPECT_NEAR (*measured, truth, tolerance * truth) << measure << " in " << band.label;
}

class KnownDecayTest : public testing::TestWithParam<KnownDecay>
{
};

TEST_P (KnownDecayTest, EveryTimeWithinFivePercent)
{
    const auto& param = GetParam();
    const auto report = ImpulseAnalysis::analyse (param.response.make(), param.response.sampleRate);
    ASSERT_EQ (report.bands.size(), 8u);

    for (size_t index = 0; index < param.expected.size(); ++index)
    {
        const double t60 = param.expected[index];
        if (t60 == 0.0)
            continue;

        const auto& band = report.bands[index];
        EXPECT_EQ (band.state, BandDecay::State::measured) << band.label;
        expectNear (band.t20, t60, "T20", band);
        expectNear (band.t30, t60, "T30", band);
    }

    // The first 10 dB of noise in one octave band hold too few independent
    // samples for a 5 % early decay time; the whole response holds plenty.
    if (param.expected.back() != 0.0)
        expectNear (report.broadband().edt, param.expected.back(), "EDT", report.broadband());
}

// Parts two octaves apart, so that each band measures one decay. A short
// decay of noise in a low octave scatters by a few per cent between
// realisations, so the per-band case sums four independent channels, as
// averaging over positions does, and the noise floor case, which needs the
// truncation and the compensation behind it, checks the wide bands only.
std::vector<KnownDecay> knownDecays()
{
    return {
        { "WhiteNoiseOneDecay", { 48000.0, 4.0, 2, 0, { { 0.0, 1.5, 0.5f } } }, everyBand (1.5) },
        { "DecayPerBand", { 44100.0, 6.0, 4, 0, { { 125.0, 3.0, 0.3f }, { 500.0, 1.6, 0.3f }, { 2000.0, 1.0, 0.3f }, { 8000.0, 0.5, 0.3f } } }, { 3.0, 0.0, 1.6, 0.0, 1.0, 0.0, 0.5, 0.0 } },
        { "DecayIntoNoiseFloor", { 48000.0, 3.0, 2, 2400, { { 0.0, 0.8, 0.5f }, { 0.0, 0.0, 0.0009f } } }, bandsFrom (band1k, 0.8) },
        { "LongDecayAtHighRate", { 96000.0, 6.0, 1, 960, { { 0.0, 3.0, 0.2f } } }, everyBand (3.0) }
    };
}

INSTANTIATE_TEST_SUITE_P (Synthetic, KnownDecayTest, testing::ValuesIn (knownDecays()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DecayRange, TooShortForAnyFit)
{
    // Two seconds to fall 60 dB, cut off after 0.6 s: some 18 dB of decay.
    const SyntheticResponse response { 48000.0, 0.6, 2, 0, { { 0.0, 2.0, 0.5f } } };
    const auto report = ImpulseAnalysis::analyse (response.make(), response.sampleRate);

    for (const auto& band : report.bands)
    {
        EXPECT_EQ (band.state, BandDecay::State::measured) << band.label;
        EXPECT_FALSE (band.edt || band.t20 || band.t30) << band.label;
    }

    EXPECT_TRUE (ReportText::bandRow (report.broadband()).contains ("n/a"));
}

TEST (DecayRange, NoiseFloorLeavesOnlyTheFitsThatFit)
{
    // The decay meets a steady floor 30 dB down: room for EDT, not for T20 (needs 35 dB).
    const SyntheticResponse response { 48000.0, 3.0, 2, 0, { { 0.0, 1.0, 0.5f }, { 0.0, 0.0, 0.5f * 0.0316f } } };
    const auto& band = ImpulseAnalysis::analyse (response.make(), response.sampleRate).broadband();

    expectNear (band.edt, 1.0, "EDT", band);
    EXPECT_FALSE (band.t20.has_value());
    EXPECT_FALSE (band.t30.has_value());
    EXPECT_NEAR (band.dynamicRangeDb, 30.0, 3.0);
}

TEST (DecayRange, QuietBandIsNotAvailableWhileLoudOneIsMeasured)
{
    // Over a white floor: 1 kHz far above it, 8 kHz some 20 dB above it
    // within its octave band.
    const SyntheticResponse response { 48000.0, 4.0, 2, 0, { { 1000.0, 1.2, 0.6f }, { 8000.0, 1.2, 0.015f }, { 0.0, 0.0, 0.0025f } } };
    const auto report = ImpulseAnalysis::analyse (response.make(), response.sampleRate);

    expectNear (report.bands[band1k].t30, 1.2, "T30", report.bands[band1k]);
    EXPECT_FALSE (report.bands[band8k].t20.has_value());
    EXPECT_FALSE (report.bands[band8k].t30.has_value());
}

TEST (DecayRange, SilenceAndBandsAboveTheSampleRateHaveNoTimes)
{
    const SyntheticResponse silent { 48000.0, 1.0, 2, 0, {} };
    const auto silentReport = ImpulseAnalysis::analyse (silent.make(), silent.sampleRate);
    EXPECT_FALSE (silentReport.firstArrivalMs.has_value());
    for (const auto& band : silentReport.bands)
        EXPECT_EQ (band.state, BandDecay::State::silent) << band.label;

    const SyntheticResponse lowRate { 16000.0, 2.0, 1, 0, { { 0.0, 0.5, 0.5f } } };
    const auto lowReport = ImpulseAnalysis::analyse (lowRate.make(), lowRate.sampleRate);
    EXPECT_EQ (lowReport.bands[band8k].state, BandDecay::State::aboveNyquist);
    EXPECT_TRUE (ReportText::bandRow (lowReport.bands[band8k]).contains ("n/a"));
    expectNear (lowReport.bands[band1k].t30, 0.5, "T30", lowReport.bands[band1k]);
}

struct Sustained
{
    const char* name;
    SyntheticResponse response;
};

void PrintTo (const Sustained& sustained, std::ostream* out)
{
    *out << sustained.name;
}

class SustainedTest : public testing::TestWithParam<Sustained>
{
};

TEST_P (SustainedTest, SaysTheTailDoesNotDecay)
{
    const auto& response = GetParam().response;
    const auto report = ImpulseAnalysis::analyse (response.make(), response.sampleRate);

    for (const auto& band : report.bands)
    {
        EXPECT_EQ (band.state, BandDecay::State::notDecaying) << band.label;
        EXPECT_FALSE (band.edt || band.t20 || band.t30) << band.label;
    }

    const auto text = ReportText::format (report, "frozen.wav");
    EXPECT_TRUE (text.contains ("The tail does not decay")) << text;
}

// Steady noise, noise that swells (a negative decay time), and a held tail
// after a short fading burst, as a frozen reverb gives.
std::vector<Sustained> sustainedResponses()
{
    return {
        { "Steady", { 48000.0, 3.0, 2, 100, { { 0.0, 0.0, 0.3f } } } },
        { "Swelling", { 48000.0, 3.0, 2, 0, { { 0.0, -4.0, 0.1f } } } },
        { "HeldAfterBurst", { 44100.0, 6.0, 2, 0, { { 0.0, 0.3, 0.5f }, { 0.0, 0.0, 0.2f } } } }
    };
}

INSTANTIATE_TEST_SUITE_P (Synthetic, SustainedTest, testing::ValuesIn (sustainedResponses()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
