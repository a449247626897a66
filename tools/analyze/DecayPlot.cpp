/*
 * Renders an impulse-response report as a single picture. The picture shows a title line, energy
 * decay curves per band with a legend and a few summary measures, and below them a spectrogram of
 * the response with a colour scale. Layout::make divides the page into rectangles, and timeSpan
 * picks one time range, which draw passes to both panels so that their time axes line up. Each
 * draw helper paints one region of the page onto the same Graphics. writePng saves the finished
 * image.
 */
#include "DecayPlot.h"

#include "ImpulseAnalysis.h"
#include "ReportText.h"
#include "Spectrogram.h"
#include "widgets/Resources.h"

#include <array>
#include <cmath>

namespace
{
// The fit range colour has a low alpha, so it only lightly tints the panel behind it.
const juce::Colour pageColour { 0xffffffff };
const juce::Colour panelColour { 0xfffafbfc };
const juce::Colour gridColour { 0xffe3e6ea };
const juce::Colour frameColour { 0xffaab1ba };
const juce::Colour textColour { 0xff262a30 };
const juce::Colour quietTextColour { 0xff6a717b };
const juce::Colour fitRangeColour { 0x0f2166ac };
const juce::Colour broadbandColour { 0xff1d2126 };

// Warm for the low bands to cool for the high ones, each distinct on white.
const std::array<juce::Colour, 7> bandColours {
    juce::Colour (0xffb2182b), juce::Colour (0xffe0620d), juce::Colour (0xffc99a00), juce::Colour (0xff4a9b2f),
    juce::Colour (0xff16968f), juce::Colour (0xff2a63b0), juce::Colour (0xff7a3a94)
};

// Dark purple through red to pale yellow: loud parts stand out, and the
// order of levels reads the same in grey.
const std::array<std::pair<double, juce::uint32>, 6> colourMapStops { { { 0.00, 0xff000004 }, { 0.25, 0xff3b0f70 }, { 0.50, 0xff8c2981 }, { 0.75, 0xffde4968 }, { 0.90, 0xfffe9f6d }, { 1.00, 0xfffcfdbf } } };

// Spectrogram levels are taken relative to the peak; 0 dB maps to the top of the colour map and
// -90 dB or lower to its bottom.
constexpr double spectrumRangeDb = 90.0;

// Colours in 1.5 dB steps: no banding shows in a noisy tail, and the picture
// compresses to about two thirds of the size.
constexpr double spectrumSteps = 60.0;

// The frequency axis runs from 50 Hz up to 20 kHz, or up to the Nyquist frequency when that is
// lower.
constexpr double lowestHz = 50.0;
constexpr double highestHz = 20000.0;

// The separator placed between the items of the subtitle.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

juce::Font font (float height)
{
    return Resources::regularFont (height);
}

juce::Font lightFont (float height)
{
    return Resources::lightFont (height);
}

struct Layout
{
    juce::Rectangle<int> title, decay, spectrum, legend, colourBar;

    // With the default 1200 by 800 page, the plot width is 1200 - 86 - 206 - 24 = 884. The two
    // panels share 800 - 104 - 58 - 72 = 566 pixels of height: the decay panel takes (int) (566 *
    // 0.54) = 305 of them and the spectrogram the remaining 261, starting at y = 104 + 305 + 72 =
    // 481. The legend sits beside the decay panel and the colour bar beside the spectrogram.
    static Layout make (int width, int height)
    {
        constexpr int left = 86, top = 104, legendWidth = 206, bottom = 58, gap = 72;
        const int plotWidth = width - left - legendWidth - 24;
        const int panelsHeight = height - top - bottom - gap;
        const int decayHeight = (int) (panelsHeight * 0.54);

        Layout layout;
        layout.title = { left, 16, width - left - 24, 62 };
        layout.decay = { left, top, plotWidth, decayHeight };
        layout.spectrum = { left, layout.decay.getBottom() + gap, plotWidth, panelsHeight - decayHeight };
        layout.legend = { layout.decay.getRight() + 24, top, legendWidth - 10, decayHeight };
        layout.colourBar = { layout.spectrum.getRight() + 24, layout.spectrum.getY(), 16, layout.spectrum.getHeight() };
        return layout;
    }
};

// 1, 2, 2.5 or 5 times a power of ten, giving at most maxTicks steps.
double niceStep (double span, int maxTicks)
{
    // For a span of 0.83 s and 10 ticks, raw is 0.083 and magnitude is 0.01. Every candidate up to
    // 0.05 is too small, so the step falls through to 10 * 0.01 = 0.1.
    const double raw = span / maxTicks;
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));

    for (const double multiple : { 1.0, 2.0, 2.5, 5.0 })
        if (multiple * magnitude >= raw)
            return multiple * magnitude;

    return 10.0 * magnitude;
}

juce::String tickText (double value, double step)
{
    // Uses the fewest decimals that show the step exactly, up to 4. A step of 0.25 is not a whole
    // number at 1 or 10 times, but is at 100 times, so labels get 2 decimals.
    int decimals = 0;
    while (decimals < 4 && std::abs (step * std::pow (10.0, decimals) - std::round (step * std::pow (10.0, decimals))) > 1.0e-6)
        ++decimals;
    return juce::String (value, decimals);
}

float xOf (double seconds, double span, juce::Rectangle<int> panel)
{
    return (float) (panel.getX() + seconds / span * panel.getWidth());
}

float yOfLevel (double db, juce::Rectangle<int> panel)
{
    // 0 dB lands at the panel top and floorDb at its bottom, so -40 dB lands halfway down.
    return (float) (panel.getY() + db / DecayPlot::floorDb * panel.getHeight());
}

// Frequencies run upwards on a logarithmic scale.
double frequencyAt (double fromBottom, double topHz)
{
    // fromBottom 0 gives 50 Hz and 1 gives topHz. With a topHz of 20 kHz, 0.5 gives 50 * sqrt
    // (400) = 1000 Hz.
    return lowestHz * std::pow (topHz / lowestHz, fromBottom);
}

float yOfFrequency (double hz, double topHz, juce::Rectangle<int> panel)
{
    // The inverse of frequencyAt, measured upwards from the panel bottom.
    const double fromBottom = std::log (hz / lowestHz) / std::log (topHz / lowestHz);
    return (float) (panel.getBottom() - fromBottom * panel.getHeight());
}

juce::Colour mapColour (double position)
{
    // The position is clamped to 0..1, and the first stop at or above it marks the segment to
    // interpolate in. For example, 0.8 falls between the stops at 0.75 and 0.90, a third of the
    // way along.
    position = juce::jlimit (0.0, 1.0, position);

    for (size_t i = 1; i < colourMapStops.size(); ++i)
    {
        const auto [end, endColour] = colourMapStops[i];
        if (position > end)
            continue;

        const auto [start, startColour] = colourMapStops[i - 1];
        return juce::Colour (startColour).interpolatedWith (juce::Colour (endColour), (float) ((position - start) / (end - start)));
    }

    return juce::Colour (colourMapStops.back().second);
}

juce::String spacedLabel (const BandDecay& band)
{
    // Puts a space before the unit, so "1kHz" becomes "1 kHz" and "125Hz" becomes "125 Hz". Only
    // labels whose unit follows a 0 or a 5 get an "Hz" space.
    return band.label.replace ("kHz", " kHz").replace ("0Hz", "0 Hz").replace ("5Hz", "5 Hz");
}

// The legend's value: T30, else T20 marked with an asterisk.
juce::String legendValue (const BandDecay& band)
{
    // Bands that are not measured show a fixed word, and their decay times are never looked at.
    switch (band.state)
    {
        case BandDecay::State::silent: return "silent";
        case BandDecay::State::aboveNyquist: return "-";
        case BandDecay::State::notDecaying: return "no decay";
        case BandDecay::State::measured: break;
    }

    if (band.t30)
        return ReportText::seconds (band.t30) + " s";
    if (band.t20)
        return ReportText::seconds (band.t20) + " s*";
    return "n/a";
}

juce::Colour colourOf (size_t bandIndex, size_t numBands)
{
    // The last band is the broadband one. Bands beyond the seventh reuse the last palette colour.
    return bandIndex + 1 == numBands ? broadbandColour : bandColours[std::min (bandIndex, bandColours.size() - 1)];
}

void drawRotatedLabel (juce::Graphics& g, const juce::String& text, juce::Point<float> centre)
{
    // The saved state keeps the rotation from reaching later drawing. A quarter turn against the
    // clock about the centre makes the text read upwards.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.drawText (text, juce::Rectangle<float> (300.0f, 20.0f).withCentre (centre), juce::Justification::centred);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> panel)
{
    g.setColour (textColour);
    g.setFont (font (15.0f));
    // The caption sits in a 20-pixel strip that ends 6 pixels above the panel.
    g.drawText (text, panel.withY (panel.getY() - 26).withHeight (20), juce::Justification::bottomLeft);
}

void drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> panel, double span, bool withGrid)
{
    const double step = niceStep (span, 10);
    g.setFont (font (13.0f));

    // The 1e-9 slack keeps the tick at exactly span from being lost to rounding as step is added
    // again and again.
    for (double t = 0.0; t <= span + 1.0e-9; t += step)
    {
        const float x = xOf (t, span, panel);
        if (withGrid)
        {
            g.setColour (gridColour);
            g.drawVerticalLine (juce::roundToInt (x), (float) panel.getY(), (float) panel.getBottom());
        }

        g.setColour (frameColour);
        g.drawVerticalLine (juce::roundToInt (x), (float) panel.getBottom(), (float) panel.getBottom() + 5.0f);
        g.setColour (quietTextColour);
        g.drawText (tickText (t, step), juce::Rectangle<float> (60.0f, 16.0f).withCentre ({ x, (float) panel.getBottom() + 15.0f }),
                    juce::Justification::centred);
    }
}

void drawCurve (juce::Graphics& g, const BandDecay& band, juce::Colour colour, float thickness, double span, juce::Rectangle<int> panel)
{
    // Only measured bands with a curve are drawn.
    if (band.state != BandDecay::State::measured || band.curveDb.empty())
        return;

    juce::Path path;
    for (size_t i = 0; i < band.curveDb.size(); ++i)
    {
        const double t = band.curveStartSeconds + (double) i * band.curveStepSeconds;
        // Levels below the floor are held 5 dB under it, so the last point falls just below the
        // panel, where the clip hides it, instead of far off the page.
        const juce::Point<float> point { xOf (t, span, panel), yOfLevel (std::max ((double) band.curveDb[i], DecayPlot::floorDb - 5.0), panel) };

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);

        // The point that first passes the span or the floor is still added, so the line reaches
        // the panel edge before the loop stops.
        if (t > span || band.curveDb[i] < DecayPlot::floorDb)
            break;
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::String noticeFor (const BandDecay& broadband)
{
    // Any state other than silent is described as not decaying. A negative levelDropDb reads as
    // "rises", so -3.2 gives "rises 3.2 dB".
    if (broadband.state == BandDecay::State::silent)
        return "The response is silent.";

    const double drop = broadband.levelDropDb;
    return "The tail does not decay: its level " + juce::String (drop >= 0.0 ? "falls " : "rises ")
           + juce::String (std::abs (drop), 1) + " dB from the first quarter to the last.";
}

// A boxed line in the panel's lower left corner, clear of the curves' start.
void drawNotice (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> panel)
{
    const auto textFont = font (15.0f);
    const auto width = textFont.getStringWidthFloat (text) + 28.0f;
    // The box is 34 pixels high and its top is 48 pixels above the panel bottom, so its lower edge
    // sits 14 pixels above it.
    const auto box = juce::Rectangle<float> ((float) panel.getX() + 14.0f, (float) panel.getBottom() - 48.0f, width, 34.0f);

    g.setColour (pageColour);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (frameColour);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
    g.setColour (textColour);
    g.setFont (textFont);
    g.drawText (text, box, juce::Justification::centred);
}

void drawDecayPanel (juce::Graphics& g, const ImpulseReport& report, double span, juce::Rectangle<int> panel)
{
    g.setColour (panelColour);
    g.fillRect (panel);

    const auto fit = ImpulseAnalysis::t30Range;
    g.setColour (fitRangeColour);
    // The fit range is shaded from its upper to its lower level, across the panel's full width.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom ((float) panel.getX(), yOfLevel (fit.upperDb, panel),
                                                            (float) panel.getRight(), yOfLevel (fit.lowerDb, panel)));
    g.setColour (quietTextColour);
    g.setFont (lightFont (12.0f));
    g.drawText ("T30 fit range", juce::Rectangle<float> ((float) panel.getRight() - 110.0f, yOfLevel (fit.upperDb, panel) + 2.0f, 104.0f, 16.0f),
                juce::Justification::centredRight);

    g.setFont (font (13.0f));
    // A grid line and a label every 10 dB from 0 down to floorDb, nine in all for -80.
    for (double db = 0.0; db >= DecayPlot::floorDb; db -= 10.0)
    {
        const float y = yOfLevel (db, panel);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), (float) panel.getX(), (float) panel.getRight());
        g.setColour (quietTextColour);
        g.drawText (juce::String ((int) db), juce::Rectangle<float> ((float) panel.getX() - 48.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    drawTimeAxis (g, panel, span, true);

    {
        // Curves are clipped to the panel. The broadband curve comes last, so it is drawn thickest
        // and on top.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (panel);
        for (size_t i = 0; i < report.bands.size(); ++i)
        {
            const bool broadband = i + 1 == report.bands.size();
            drawCurve (g, report.bands[i], colourOf (i, report.bands.size()), broadband ? 2.6f : 1.6f, span, panel);
        }
    }

    // The notice appears only when the broadband band has no measured decay.
    if (report.broadband().state != BandDecay::State::measured)
        drawNotice (g, noticeFor (report.broadband()), panel);

    g.setColour (frameColour);
    g.drawRect (panel);
    g.setColour (textColour);
    g.setFont (font (13.5f));
    drawRotatedLabel (g, "level (dB)", { (float) panel.getX() - 62.0f, (float) panel.getCentreY() });
}

juce::Image spectrogramImage (const ImpulseReport& report, const juce::AudioBuffer<float>& response, double span, juce::Rectangle<int> panel)
{
    // One spectrogram column is computed per pixel column.
    const Spectrogram spectrogram (response, report.sampleRate, span, panel.getWidth());
    const double topHz = std::min (highestHz, spectrogram.getNyquistHz());
    const float peak = spectrogram.getPeakDb();
    juce::Image image (juce::Image::RGB, panel.getWidth(), panel.getHeight(), false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < panel.getHeight(); ++y)
    {
        // Each row covers the log-frequency band between its upper and lower pixel edges.
        const double highHz = frequencyAt (1.0 - (double) y / panel.getHeight(), topHz);
        const double lowHz = frequencyAt (1.0 - (double) (y + 1) / panel.getHeight(), topHz);

        for (int x = 0; x < panel.getWidth(); ++x)
        {
            const double level = spectrogram.levelDb (x, lowHz, highHz) - peak;
            // A level relative to the peak is turned into a colour-map position and rounded to a
            // step. For -30 dB: (1 - 30 / 90) * 60 = 40, giving 40 / 60 = 0.667. For -31 dB the
            // product is 39.33, which rounds to 39.
            const double position = std::round ((1.0 + level / spectrumRangeDb) * spectrumSteps) / spectrumSteps;
            pixels.setPixelColour (x, y, mapColour (position));
        }
    }

    return image;
}

void drawFrequencyAxis (juce::Graphics& g, double topHz, juce::Rectangle<int> panel)
{
    g.setFont (font (13.0f));

    for (const double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // The 1.001 slack keeps a tick equal to topHz, such as 20000. The list rises, so the first
        // tick above topHz ends the loop.
        if (hz > topHz * 1.001)
            break;

        const float y = yOfFrequency (hz, topHz, panel);
        g.setColour (frameColour);
        g.drawHorizontalLine (juce::roundToInt (y), (float) panel.getX() - 5.0f, (float) panel.getX());
        g.setColour (quietTextColour);
        const auto text = hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
        g.drawText (text, juce::Rectangle<float> ((float) panel.getX() - 50.0f, y - 8.0f, 42.0f, 16.0f),
                    juce::Justification::centredRight);
    }
}

void drawSpectrogramPanel (juce::Graphics& g, const ImpulseReport& report, const juce::AudioBuffer<float>& response,
                           double span, juce::Rectangle<int> panel)
{
    // The same top frequency rule as the image, so the ticks match the rows.
    const double topHz = std::min (highestHz, 0.5 * report.sampleRate);
    g.drawImageAt (spectrogramImage (report, response, span, panel), panel.getX(), panel.getY());

    g.setColour (frameColour);
    g.drawRect (panel);
    drawFrequencyAxis (g, topHz, panel);
    drawTimeAxis (g, panel, span, false);

    g.setColour (textColour);
    g.setFont (font (13.5f));
    drawRotatedLabel (g, "frequency (Hz)", { (float) panel.getX() - 62.0f, (float) panel.getCentreY() });
    g.drawText ("time (s)", panel.withY (panel.getBottom() + 26).withHeight (20), juce::Justification::centred);
}

void drawColourBar (juce::Graphics& g, juce::Rectangle<int> bar)
{
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        // The top row gets position 1 and the bottom row 0. Dividing by height - 1 makes both ends
        // of the colour map appear.
        g.setColour (mapColour (1.0 - (double) y / (bar.getHeight() - 1)));
        g.fillRect (bar.getX(), bar.getY() + y, bar.getWidth(), 1);
    }

    g.setColour (frameColour);
    g.drawRect (bar);
    g.setFont (font (13.0f));

    // Labels at 0, -30, -60 and -90 dB. The y formula puts -90 dB on the bottom row, matching the
    // fill.
    for (double db = 0.0; db >= -spectrumRangeDb; db -= 30.0)
    {
        const float y = (float) (bar.getY() - db / spectrumRangeDb * (bar.getHeight() - 1));
        g.setColour (frameColour);
        g.drawHorizontalLine (juce::roundToInt (y), (float) bar.getRight(), (float) bar.getRight() + 4.0f);
        g.setColour (quietTextColour);
        g.drawText (juce::String ((int) db), juce::Rectangle<float> ((float) bar.getRight() + 7.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredLeft);
    }

    g.setColour (textColour);
    g.setFont (font (13.5f));
    drawRotatedLabel (g, "dB re. peak", { (float) bar.getRight() + 58.0f, (float) bar.getCentreY() });
}

// Echo density, the late tail and loudness, one line each, from the top of area.
void drawMeasures (juce::Graphics& g, const ImpulseReport& report, juce::Rectangle<int> area)
{
    const auto& echo = report.echoDensity;
    juce::StringArray lines;
    // The reach time is shown in whole milliseconds.
    lines.add ("echo density 0.9: " + (echo.reachSeconds ? juce::String (1000.0 * *echo.reachSeconds, 0) + " ms" : juce::String ("n/a")));

    if (report.tail)
    {
        lines.add ("tail flatness: " + ReportText::fixed (report.tail->flatness, 2));
        if (! report.tail->peaks.empty())
            lines.add ("tail peak: " + ReportText::peakText (report.tail->peaks.front()));
    }

    if (report.loudness && report.loudness->settledLufs)
        lines.add ("loudness: " + ReportText::fixed (*report.loudness->settledLufs, 1) + " LUFS");

    g.setColour (gridColour);
    g.drawHorizontalLine (area.getY(), (float) area.getX(), (float) area.getRight());
    g.setColour (textColour);
    g.setFont (font (13.0f));
    int y = area.getY() + 6;
    for (const auto& line : lines)
    {
        g.drawText (line, area.getX(), y, area.getWidth(), 18, juce::Justification::centredLeft);
        y += 19;
    }
}

void drawLegend (juce::Graphics& g, const ImpulseReport& report, juce::Rectangle<int> area)
{
    g.setColour (textColour);
    g.setFont (font (14.0f));
    g.drawText ("band", area.getX() + 34, area.getY(), 90, 20, juce::Justification::centredLeft);
    g.drawText ("T30", area.getRight() - 80, area.getY(), 80, 20, juce::Justification::centredRight);
    g.setColour (gridColour);
    g.drawHorizontalLine (area.getY() + 24, (float) area.getX(), (float) area.getRight());

    // These flags decide which footnote lines are needed. noteLines counts the lines in the note:
    // one for the T20 line and two for the n/a text, which holds a line break.
    bool anyFromT20 = false, anyMissing = false;
    int y = area.getY() + 30;

    for (size_t i = 0; i < report.bands.size(); ++i, y += 22)
    {
        const auto& band = report.bands[i];
        const bool broadband = i + 1 == report.bands.size();
        const auto value = legendValue (band);
        anyFromT20 = anyFromT20 || value.endsWith ("*");
        anyMissing = anyMissing || value == "n/a";

        // The broadband row gets 6 extra pixels of gap from the bands above it.
        if (broadband)
            y += 6;

        g.setColour (colourOf (i, report.bands.size()));
        g.fillRoundedRectangle ((float) area.getX(), (float) y + 8.0f, 24.0f, broadband ? 3.5f : 2.5f, 1.0f);

        g.setColour (textColour);
        g.setFont (font (14.0f));
        g.drawText (spacedLabel (band), area.getX() + 34, y, 100, 20, juce::Justification::centredLeft);
        // Values that are not a measured time are greyed.
        g.setColour (band.state == BandDecay::State::measured && value != "n/a" ? textColour : quietTextColour);
        g.drawText (value, area.getRight() - 80, y, 80, 20, juce::Justification::centredRight);
    }

    g.setColour (quietTextColour);
    g.setFont (lightFont (12.5f));
    const auto note = juce::String (anyFromT20 ? "* T20: too little range for T30\n" : "")
                      + (anyMissing ? "n/a: too little range above the\nnoise or the end of the response" : "");
    const int noteLines = (anyFromT20 ? 1 : 0) + (anyMissing ? 2 : 0);
    g.drawFittedText (note, area.getX(), y + 6, area.getWidth(), 16 * noteLines, juce::Justification::topLeft, 4, 1.0f);

    // The measures start below the footnote, however many lines it took.
    drawMeasures (g, report, area.withTop (y + 14 + 16 * noteLines));
}

juce::String subtitle (const ImpulseReport& report)
{
    // Trailing zeros and then the dot are trimmed, so 48000 Hz gives "48.0", then "48.", then
    // "48", while 44100 Hz stays "44.1".
    auto text = juce::String (report.sampleRate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz"
                + dot + (report.numChannels == 1 ? "mono" : report.numChannels == 2 ? "stereo"
                                                                                    : juce::String (report.numChannels) + " channels")
                + dot + juce::String (report.lengthSeconds(), 2) + " s";

    if (report.firstArrivalMs)
        text << dot << "first arrival " << juce::String (*report.firstArrivalMs, 1) << " ms";
    if (report.peakDbfs)
        text << dot << "peak " << juce::String (*report.peakDbfs, 1) << " dBFS";
    if (report.tailCorrelation)
        text << dot << "tail L/R correlation " << ReportText::fixed (*report.tailCorrelation, 2);

    return text;
}

void drawTitle (juce::Graphics& g, const ImpulseReport& report, const juce::String& title, juce::Rectangle<int> area)
{
    g.setColour (textColour);
    g.setFont (font (27.0f));
    g.drawText (title, area.withHeight (34), juce::Justification::centredLeft);
    g.setColour (quietTextColour);
    g.setFont (font (15.0f));
    g.drawText (subtitle (report), area.withTrimmedTop (38).withHeight (20), juce::Justification::centredLeft);
}
} // namespace

double DecayPlot::timeSpan (const ImpulseReport& report)
{
    // At least 1 ms, so the axis never has a zero span.
    const double length = std::max (report.lengthSeconds(), 1.0e-3);
    double reached = 0.0;

    for (const auto& band : report.bands)
    {
        if (band.state != BandDecay::State::measured)
            continue;

        // The curve leaves the panel at the first point at or below floorDb. If no point reaches
        // it, the end of the curve is used.
        const auto below = std::find_if (band.curveDb.begin(), band.curveDb.end(), [] (float db) { return db <= floorDb; });
        const auto steps = (double) std::distance (band.curveDb.begin(), below);
        reached = std::max (reached, band.curveStartSeconds + steps * band.curveStepSeconds);
    }

    // Falls back to the whole response when no curve got anywhere or the broadband band is not
    // measured.
    if (reached <= 0.0 || report.broadband().state != BandDecay::State::measured)
        return length;

    const double step = niceStep (reached, 10);
    // 2 percent of margin, then rounded up to a tick. A reach of 1.3 s has a step of 0.2, and
    // 1.326 / 0.2 rounds up to 7, giving 1.4 s, capped at the response length.
    return std::min (length, std::ceil (reached * 1.02 / step) * step);
}

juce::Image DecayPlot::draw (const ImpulseReport& report, const juce::AudioBuffer<float>& response,
                             const juce::String& title, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (pageColour);

    const auto layout = Layout::make (width, height);
    // Computed once and passed to both panels, so their time axes agree.
    const double span = timeSpan (report);

    drawTitle (g, report, title, layout.title);
    drawCaption (g, "Energy decay curves per octave band (backward-integrated)", layout.decay);
    drawDecayPanel (g, report, span, layout.decay);
    drawLegend (g, report, layout.legend);
    drawCaption (g, "Spectrogram of both channels", layout.spectrum);
    drawSpectrogramPanel (g, report, response, span, layout.spectrum);
    drawColourBar (g, layout.colourBar);
    return image;
}

bool DecayPlot::writePng (const juce::Image& image, const juce::File& file)
{
    // A directory cannot be replaced by the picture.
    if (file.isDirectory())
        return false;

    // The stream sits in its own scope, so it is closed before the temporary file replaces the
    // target. On any early return, the TemporaryFile deletes its file.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
            return false;

        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, stream))
            return false;

        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
