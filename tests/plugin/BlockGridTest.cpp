#include "CrackleMeter.h"
#include "ProcessorTestSupport.h"
#include "tools/render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

// Hosts cut their blocks at automation points and loop ends, some send a
// different size every time, and users pick any buffer setting; an offline
// bounce must sound like playback. The processor works on its engines' fixed
// grid, so any promised size and any blocks give the samples of blocks of 512,
// with parameter changes landing on the same grid points.
namespace
{
constexpr double rate = 48000.0;

struct GridCase
{
    const char* name;
    int inputChannels;
    std::vector<std::pair<int, float>> settings;  // index, normalised value
    std::vector<OfflineRenderer::Change> changes; // at samples off the grid
};

juce::AudioBuffer<float> renderCase (const GridCase& c, BlockPattern blocks, const juce::AudioBuffer<float>& input)
{
    auto processor = makeProcessor();
    setAudibleReverb (*processor);
    for (const auto& [index, value] : c.settings)
        setParameter (*processor, index, value);

    OfflineRenderer renderer;
    renderer.sampleRate = rate;
    renderer.blocks = std::move (blocks);
    renderer.monoInput = c.inputChannels == 1;
    renderer.changes = c.changes;
    return renderer.render (*processor, input, (int) rate);
}

class BlockGridTest : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (BlockGridTest, AnyHostBlocksGiveTheSamplesOfBlocksOf512)
{
    const auto& c = GetParam();
    auto input = noise (c.inputChannels, (int) (2.5 * rate), 11);
    input.applyGainRamp (0, input.getNumSamples(), 1.0f, 0.0f);

    const auto expected = renderCase (c, BlockPattern::constant (512), input);

    const std::pair<const char*, BlockPattern> patterns[] = {
        { "blocks of 16", BlockPattern::constant (16) },
        { "blocks of 64", BlockPattern::constant (64) },
        { "blocks of 256", BlockPattern::constant (256) },
        { "blocks of 1024", BlockPattern::constant (1024) },
        { "blocks of 4096", BlockPattern::constant (4096) },
        { "random up to 4096", BlockPattern::random (4096, 5) },
        { "one split in eight blocks", BlockPattern::cycle ({ 512, 512, 512, 512, 512, 512, 512, 37, 475 }) },
        { "empty calls and odd sizes", BlockPattern::cycle ({ 0, 1, 1000, 0, 333, 7, 2047 }) },
        { "mostly single samples", BlockPattern::cycle ({ 1, 1, 1, 300 }) },
    };

    for (const auto& [name, blocks] : patterns)
        EXPECT_TRUE (sameSamples (expected, renderCase (c, blocks, input))) << name;
}

using Change = OfflineRenderer::Change;

INSTANTIATE_TEST_SUITE_P (Settings, BlockGridTest, ::testing::Values (GridCase { "mono sum", 2, {}, { { 10001, 2, 0.8f }, { 15007, 12, 1.0f }, { 20480, 1, 0.5f }, { 23003, 0, 0.3f } } }, GridCase { "stereo with shimmer and freeze", 2, { { 14, 1.0f }, { 13, 1.0f } }, { { 12800, 16, 1.0f }, { 30001, 16, 0.0f }, { 35850, 13, 0.4f } } }, GridCase { "mono input, stereo, saturated", 1, { { 14, 1.0f }, { 15, 0.5f } }, { { 10240, 1, 0.0f }, { 30717, 14, 0.0f } } }, GridCase { "shimmer down, sizes and stages", 2, { { 13, 0.4f } }, { { 30000, 13, 0.7f }, { 50000, 8, 1.0f }, { 60001, 5, 0.3f }, { 61000, 4, 0.9f }, { 70000, 12, 0.2f } } }),
                          [] (const auto& testCase) {
                              auto name = juce::String (testCase.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
                              return name.toStdString();
                          });

struct CrackleCase
{
    const char* name;
    float dry, wet; // normalised, before the event
    int eventIndex;
    float eventValue;
};

// A Dry or Wet jump of 12 dB glides over a fixed time, whatever the host's
// buffer setting: at 16-sample blocks too it adds nothing above 10 kHz.
TEST (Crackle, LevelJumpsAddNothingInTheHighBand)
{
    const float minus12 = 0.6f; // -12 dB
    const CrackleCase cases[] = {
        { "wet up", 0.0f, minus12, 1, 1.0f },
        { "wet down", 0.0f, 1.0f, 1, minus12 },
        { "dry up", minus12, 0.0f, 0, 1.0f },
        { "dry down", 1.0f, 0.0f, 0, minus12 },
    };

    const int length = (int) (2.0 * rate);
    juce::AudioBuffer<float> tone (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample (channel, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / rate));

    const int eventSample = 94 * 512; // about a second in, on a grid point

    for (const auto& c : cases)
    {
        const auto renderWith = [&] (std::vector<OfflineRenderer::Change> changes) {
            auto processor = makeProcessor();
            setAudibleReverb (*processor);
            setParameter (*processor, 0, c.dry);
            setParameter (*processor, 1, c.wet);
            OfflineRenderer renderer;
            renderer.sampleRate = rate;
            renderer.blocks = BlockPattern::constant (16);
            renderer.changes = std::move (changes);
            return renderer.render (*processor, tone, 0);
        };

        const auto withEvent = renderWith ({ { eventSample, c.eventIndex, c.eventValue } });
        const auto without = renderWith ({});
        const auto afterwards = renderWith ({ { 0, c.eventIndex, c.eventValue } });

        const auto peakAround = [eventSample] (const juce::AudioBuffer<float>& output) {
            const CrackleMeter meter (rate);
            return CrackleMeter::peakDb (meter.highBand (output.getReadPointer (0), output.getNumSamples()),
                                         eventSample - 4800, eventSample + 9600);
        };

        const double peak = peakAround (withEvent);
        EXPECT_LT (peak, -80.0) << c.name;
        std::printf ("[ crackle  ] %-9s 10 kHz+ peak %.1f dBFS; without the event %.1f and %.1f dBFS\n", c.name, peak,
                     peakAround (without), peakAround (afterwards));
    }
}
} // namespace
