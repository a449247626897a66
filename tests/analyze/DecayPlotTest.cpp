/*
 * Checks DecayPlot against ImpulseAnalysis reports of synthetic responses. The time axis must end
 * where the decay curves leave the panel, or at the end of the response if they never do. The
 * drawn image must be written as a PNG that loads back at DecayPlot's default size.
 */
#include "DecayPlot.h"
#include "ImpulseAnalysis.h"
#include "SyntheticResponse.h"

#include <gtest/gtest.h>

namespace
{
TEST (DecayPlot, TimeAxisEndsWhereTheCurvesLeaveThePanel)
{
    // Falling 60 dB per second, the curves reach -80 dB after about 1.3 s of
    // a 6 s response.
    const SyntheticResponse response { 48000.0, 6.0, 2, 0, { { 0.0, 1.0, 0.5f } } };
    const auto report = ImpulseAnalysis::analyse (response.make(), response.sampleRate);

    // The span must cover the roughly 1.33 s the curves need to reach −80 dB, yet stop well short
    // of the 6 s the response lasts.
    const double span = DecayPlot::timeSpan (report);
    EXPECT_GE (span, 1.33);
    EXPECT_LE (span, 2.0);

    const SyntheticResponse steady { 48000.0, 3.0, 2, 0, { { 0.0, 0.0, 0.5f } } };
    // A steady response never falls off the panel, so the axis spans its whole 3 s.
    EXPECT_DOUBLE_EQ (DecayPlot::timeSpan (ImpulseAnalysis::analyse (steady.make(), steady.sampleRate)), 3.0);
}

TEST (DecayPlot, WritesAPngThatReadsBack)
{
    const SyntheticResponse response { 44100.0, 2.0, 2, 441, { { 0.0, 0.6, 0.5f } } };
    const auto audio = response.make();
    const auto report = ImpulseAnalysis::analyse (audio, response.sampleRate);
    const auto image = DecayPlot::draw (report, audio, "Synthetic room");

    // The TemporaryFile deletes the PNG when it goes out of scope.
    const juce::TemporaryFile file (".png");
    ASSERT_TRUE (DecayPlot::writePng (image, file.getFile()));

    const auto loaded = juce::ImageFileFormat::loadFrom (file.getFile());
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getWidth(), DecayPlot::defaultWidth);
    EXPECT_EQ (loaded.getHeight(), DecayPlot::defaultHeight);

    // A directory as the target is refused with false rather than written.
    EXPECT_FALSE (DecayPlot::writePng (image, file.getFile().getParentDirectory()));
}
} // namespace
