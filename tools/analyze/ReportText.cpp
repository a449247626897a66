/*
 * Turns an ImpulseReport into the plain-text report. format writes a header with file name, rate,
 * channel count and length, then the summary lines and the decay table with one bandRow per band,
 * and then measureLines, which adds loudnessLines when the report carries loudness. Cells are
 * padded to fixed widths so that values line up under the headings, and fixed and seconds choose
 * how many decimals a number gets. No state is kept between calls; each function builds and
 * returns a new string.
 */
#include "ReportText.h"

#include "ImpulseAnalysis.h"
#include "Loudness.h"

#include <cmath>

namespace
{
// Band labels are padded on the right to 11 characters and time columns right-aligned in 7; the
// range column is given 9 where it is used.
constexpr int labelWidth = 11;
constexpr int columnWidth = 7;

juce::String column (const juce::String& text, int width = columnWidth)
{
    return text.paddedLeft (' ', width);
}

// An empty level reads "silent" instead of a number: -3.14 with "dBFS" gives "-3.1 dBFS".
juce::String decibels (const std::optional<double>& level, const char* unit)
{
    return level ? juce::String (*level, 1) + " " + unit : juce::String ("silent");
}

// The sign goes into the verb so that the number is always a magnitude: 4.26 gives "falls 4.3 dB"
// and -2.34 gives "rises 2.3 dB". A drop of exactly zero reads as "falls".
juce::String levelChange (double dropDb)
{
    return (dropDb >= 0.0 ? "falls " : "rises ") + juce::String (std::abs (dropDb), 1) + " dB";
}

juce::String rangeText (ImpulseAnalysis::FitRange range)
{
    // The casts truncate toward zero; bounds of -5 and -25 print as "-5..-25".
    return juce::String ((int) range.upperDb) + ".." + juce::String ((int) range.lowerDb);
}

juce::String summaryLines (const ImpulseReport& report)
{
    const auto arrival = report.firstArrivalMs ? juce::String (*report.firstArrivalMs, 1) + " ms" : juce::String ("n/a");
    // A mono response says why there is no correlation. Otherwise a missing value prints a plain
    // "n/a".
    const auto correlation = report.tailCorrelation ? ReportText::fixed (*report.tailCorrelation, 2)
                                                    : juce::String (report.numChannels < 2 ? "n/a (mono)" : "n/a");

    // The labels are padded to 16 characters so the values start in the same column as the lines
    // from measureLines.
    return "first arrival   " + arrival + "\n"
           + "peak            " + decibels (report.peakDbfs, "dBFS") + "\n"
           + "RMS             " + decibels (report.rmsDbfs, "dBFS") + "\n"
           + "tail L/R corr.  " + correlation + "\n";
}
} // namespace

juce::String ReportText::peakText (const SpectralPeak& peak)
{
    // From 1000 Hz up the frequency is in kHz with two decimals, below that in whole hertz: 2034
    // Hz gives "2.03 kHz" and 440.4 Hz gives "440 Hz".
    const auto frequency = peak.frequencyHz >= 1000.0 ? juce::String (peak.frequencyHz / 1000.0, 2) + " kHz"
                                                      : juce::String (juce::roundToInt (peak.frequencyHz)) + " Hz";
    return fixed (peak.heightDb, 1) + " dB at " + frequency;
}

juce::String ReportText::loudnessLines (const LoudnessReport& loudness)
{
    // The note on the test signal is added only when the loudness was measured through the
    // response; for a plain signal the line ends after the number.
    const auto source = juce::String (loudness.throughResponse ? "  (pink noise at -20 dBFS RMS through the response, 10 s)" : "");
    const auto lufs = [] (const std::optional<double>& value) { return value ? fixed (*value, 1) : juce::String ("n/a (silent)"); };
    // The settled window's length comes from Loudness::settledSeconds, printed as whole seconds.
    return "loudness LUFS   " + lufs (loudness.integratedLufs) + source + "\n"
           + "settled LUFS    " + lufs (loudness.settledLufs) + "  (the last " + juce::String ((int) Loudness::settledSeconds) + " s)\n"
           + "true peak       " + (loudness.truePeakDbtp ? fixed (*loudness.truePeakDbtp, 1) + " dBTP" : juce::String ("n/a (silent)")) + "\n";
}

juce::String ReportText::measureLines (const ImpulseReport& report)
{
    const auto& echo = report.echoDensity;
    // The reach time is shown in milliseconds with one decimal: 0.0423 s gives "42.3 ms". Without
    // one, the highest density is reported instead.
    auto text = juce::String ("echo density    ")
                + (echo.reachSeconds ? "0.9 at " + juce::String (1000.0 * *echo.reachSeconds, 1) + " ms after the first arrival"
                                     : "n/a (highest " + fixed (echo.highest(), 2) + " within 300 ms)")
                + "\n";

    if (report.tail)
    {
        const auto& tail = *report.tail;
        const auto span = " (" + fixed (tail.beginSeconds, 2) + ".." + fixed (tail.endSeconds, 2) + " s)";
        text << "tail flatness   " << fixed (tail.flatness, 2) << span << "\n"
             << "tail peak       " << (tail.peaks.empty() ? juce::String ("n/a") : peakText (tail.peaks.front()));
        // The first peak stands alone and any further peaks go into one parenthesised list. Three
        // peaks print as "a  (then b, c)", two as "a  (then b)". The closing parenthesis follows
        // only the last one.
        for (size_t i = 1; i < tail.peaks.size(); ++i)
            text << (i == 1 ? "  (then " : ", ") << peakText (tail.peaks[i]) << (i + 1 == tail.peaks.size() ? ")" : "");
        text << "\n";
    }
    else
    {
        // Both labels are still printed without a tail, so every report holds every label.
        text << "tail flatness   n/a (the response ends before its late tail)\n"
             << "tail peak       n/a\n";
    }

    if (report.loudness)
        text << loudnessLines (*report.loudness);

    return text;
}

juce::String ReportText::fixed (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    // Rounding first and then adding 0.0 turns a negative zero into a positive one. -0.004 at two
    // decimals rounds to -0.0, and -0.0 + 0.0 is +0.0, so the text is "0.00".
    return juce::String (std::round (value * scale) / scale + 0.0, decimals);
}

juce::String ReportText::seconds (const std::optional<double>& time)
{
    if (! time)
        return "n/a";
    // Times under ten seconds keep two decimals and longer ones one, so the value fits its column:
    // 2.413 gives "2.41" and 12.34 gives "12.3".
    return juce::String (*time, *time < 10.0 ? 2 : 1);
}

juce::String ReportText::bandRow (const BandDecay& band)
{
    const auto label = band.label.paddedRight (' ', labelWidth);
    // A band without times fills the three time columns with n/a and puts its reason where the
    // range column would be. A band that does not decay puts its sentence straight after the label
    // instead.
    const auto none = column ("n/a") + column ("n/a") + column ("n/a") + "  ";

    switch (band.state)
    {
        case BandDecay::State::silent: return label + none + "silent";
        case BandDecay::State::aboveNyquist: return label + none + "above the sample rate's range";
        case BandDecay::State::notDecaying: return label + "does not decay (" + levelChange (band.levelDropDb) + ")";
        case BandDecay::State::measured: break;
    }

    // The range column is the curve's dynamic range rounded to whole dB, in the wider 9-character
    // column.
    return label + column (seconds (band.edt)) + column (seconds (band.t20)) + column (seconds (band.t30))
           + column (juce::String (juce::roundToInt (band.dynamicRangeDb)) + " dB", 9);
}

juce::String ReportText::format (const ImpulseReport& report, const juce::String& name)
{
    // The rate is rounded to whole hertz, the channel noun is singular only for one channel, and
    // the length has three decimals.
    auto text = name + ": " + juce::String (juce::roundToInt (report.sampleRate)) + " Hz, "
                + juce::String (report.numChannels) + (report.numChannels == 1 ? " channel, " : " channels, ")
                + juce::String (report.lengthSeconds(), 3) + " s\n"
                + summaryLines (report) + "\n"
                + "decay, s to -60 dB (EDT " + rangeText (ImpulseAnalysis::edtRange) + ", T20 " + rangeText (ImpulseAnalysis::t20Range)
                + ", T30 " + rangeText (ImpulseAnalysis::t30Range) + " dB)\n"
                + juce::String ("band").paddedRight (' ', labelWidth) + column ("EDT") + column ("T20") + column ("T30")
                + column ("range", 9) + "\n";

    for (const auto& band : report.bands)
        text << bandRow (band) << "\n";

    text << "\n"
         << measureLines (report);

    const auto& broadband = report.broadband();
    // A broadband curve that does not decay gets an extra sentence after the measure lines, saying
    // why it has no decay time.
    if (broadband.state == BandDecay::State::notDecaying)
        text << "\nThe tail does not decay: from the first quarter after the onset to the last, its level "
             << levelChange (broadband.levelDropDb) << ", so it has no reverberation time.\n";

    return text;
}
