#include "BackgroundArtwork.h"

#include "widgets/Resources.h"

#include <array>
#include <cstdint>

namespace
{
using juce::Colour;
using juce::Rectangle;

// Where the editor puts its controls; captions go just below them.
constexpr int knobWidth = 95;
constexpr int knobTopRowY = 393;
constexpr int knobBottomRowY = 545;

constexpr int knobX (int index) { return 144 + 135 * (index / 2); }

const std::array<const char*, 12> knobCaptions { "DRY", "WET", "DECAY", "DIFFUSE", "EARLY SIZE", "LATE SIZE",
                                                 "LOW CUT", "HIGH CUT", "MODULATE", "MOD RATE", "LOWS", "HIGHS" };

struct TopControl
{
    const char* caption;
    Rectangle<int> bounds;
};

const std::array<TopControl, 5> topControls { { { "STAGES", { 62, 240, 135, 45 } },
                                                { "SHIMMER", { 255, 240, 135, 45 } },
                                                { "FREEZE", { 486, 220, 90, 90 } },
                                                { "STEREO", { 672, 240, 135, 45 } },
                                                { "SATURATE", { 865, 240, 135, 45 } } } };

const Rectangle<float> outerPanel { 22.0f, 135.0f, 1018.0f, 651.0f };
const Rectangle<float> innerPanel { 80.0f, 356.0f, 902.0f, 367.0f };

const Colour deepBlue { 0xff0d1a2e };
const Colour midBlue { 0xff14304a };
const Colour teal { 0xff1d5c62 };
const Colour captionInk { 0xff34474f };

// A small fixed generator, so the maze is the same on every machine.
struct Lcg
{
    std::uint32_t state;

    std::uint32_t next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    bool coin() noexcept { return (next() & 1u) != 0; }
};

void paintGradient (juce::Graphics& g)
{
    juce::ColourGradient gradient (deepBlue, 0.0f, 0.0f, teal, (float) BackgroundArtwork::width,
                                   (float) BackgroundArtwork::height, false);
    gradient.addColour (0.45, midBlue);
    g.setGradientFill (gradient);
    g.fillAll();

    // A soft glow behind the title and a darker floor under the preset bar.
    juce::ColourGradient glow (Colour (0x2a5fb3b0), 900.0f, 40.0f, Colour (0x005fb3b0), 900.0f, 420.0f, true);
    g.setGradientFill (glow);
    g.fillAll();

    juce::ColourGradient floor (Colour (0x00000000), 0.0f, 780.0f, Colour (0x40000000), 0.0f, 898.0f, false);
    g.setGradientFill (floor);
    g.fillRect (0, 780, BackgroundArtwork::width, BackgroundArtwork::height - 780);
}

// A binary-tree maze: every cell opens either north or east, and the walls
// that stay are drawn as faint strokes.
void paintMaze (juce::Graphics& g)
{
    constexpr int cell = 26;
    constexpr int columns = BackgroundArtwork::width / cell + 2;
    constexpr int rows = BackgroundArtwork::height / cell + 2;

    Lcg random { 0x5eed1234u };
    juce::Path walls;

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const auto x = (float) (column * cell - 9);
            const auto y = (float) (row * cell - 5);
            const auto opensNorth = random.coin();

            // The wall that is not opened is drawn: east when opening north, north otherwise.
            if (opensNorth)
                walls.addLineSegment ({ x + cell, y, x + cell, y + cell }, 1.6f);
            else
                walls.addLineSegment ({ x, y, x + cell, y }, 1.6f);
        }
    }

    juce::ColourGradient fade (Colour (0x0cffffff), 0.0f, 0.0f, Colour (0x16c8fff4), (float) BackgroundArtwork::width,
                               (float) BackgroundArtwork::height, false);
    g.setGradientFill (fade);
    g.fillPath (walls);
}

juce::Font trackedFont (Resources::Face face, float height, float tracking)
{
    auto font = Resources::makeFont (face, height);
    font.setExtraKerningFactor (tracking);
    return font;
}

// The maker's emblem: a larkspur spike, florets shrinking towards the tip,
// inside a thin ring.
void paintEmblem (juce::Graphics& g, juce::Point<float> centre)
{
    const auto mint = Colour (0xff8fd1c6);
    const auto larkspur = Colour (0xff9db8ff);

    g.setColour (mint.withAlpha (0.75f));
    g.drawEllipse (Rectangle<float> (58.0f, 58.0f).withCentre (centre), 1.6f);

    juce::Path stem;
    stem.startNewSubPath (centre.translated (0.0f, 22.0f));
    stem.quadraticTo (centre.translated (-3.0f, 0.0f), centre.translated (1.0f, -21.0f));
    g.setColour (mint.withAlpha (0.8f));
    g.strokePath (stem, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    constexpr int florets = 6;

    for (int i = 0; i < florets; ++i)
    {
        const auto along = (float) i / (float) (florets - 1);
        const auto radius = 6.2f - 3.4f * along;
        const auto side = (i % 2 == 0) ? -1.0f : 1.0f;
        const auto y = 14.0f - 33.0f * along;
        const auto floret = Rectangle<float> (radius * 2.0f, radius * 1.5f)
                                .withCentre (centre.translated (side * (radius * 0.8f + 1.0f) - 1.5f * (1.0f - along), y));

        g.setColour (larkspur.interpolatedWith (mint, along).withAlpha (0.92f));
        g.fillEllipse (floret);
    }
}

// The maker's logo, inside the about dialog's hot zone (x < 320, y ≤ 100).
void paintLogo (juce::Graphics& g)
{
    paintEmblem (g, { 60.0f, 56.0f });

    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (trackedFont (Resources::Face::regular, 30.0f, 0.16f));
    g.drawText ("LARKSPIRE", 104, 26, 210, 36, juce::Justification::centredLeft, false);

    g.setColour (Colour (0xff8fd1c6));
    g.setFont (trackedFont (Resources::Face::light, 17.0f, 0.5f));
    g.drawText ("SOUND", 106, 60, 200, 24, juce::Justification::centredLeft, false);
}

void paintTitle (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.94f));
    g.setFont (trackedFont (Resources::Face::light, 64.0f, 0.04f));
    g.drawText ("Corvalune", 600, 14, 436, 76, juce::Justification::centredRight, false);

    g.setColour (Colour (0xff8fd1c6).withAlpha (0.9f));
    g.setFont (trackedFont (Resources::Face::regular, 14.0f, 0.5f));
    g.drawText ("SHIMMER REVERB", 700, 88, 333, 20, juce::Justification::centredRight, false);
}

void paintPanel (juce::Graphics& g, Rectangle<float> area, float corner, Colour top, Colour bottom, int shadowRadius)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);

    juce::DropShadow (Colour (0x70000000), shadowRadius, { 0, shadowRadius / 3 }).drawForPath (g, shape);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillPath (shape);

    // A bright upper rim and a thin dark edge give the panel some thickness.
    g.setColour (Colour (0x66ffffff));
    g.strokePath (shape, juce::PathStrokeType (1.5f));
    g.setColour (Colour (0x30000000));
    g.drawRoundedRectangle (area.expanded (0.75f), corner + 0.75f, 1.0f);
}

// The inner panel is a shade darker than the outer one, so that the knobs'
// pale track arcs read as light grooves.
void paintInnerPanel (juce::Graphics& g)
{
    juce::Path shape;
    shape.addRoundedRectangle (innerPanel, 14.0f);

    g.setGradientFill (juce::ColourGradient (Colour (0xffb4c4c9), 0.0f, innerPanel.getY(), Colour (0xffa9bbc1), 0.0f,
                                             innerPanel.getBottom(), false));
    g.fillPath (shape);

    // An inset look: shade along the top edge, light along the bottom.
    g.saveState();
    g.reduceClipRegion (shape);
    g.setGradientFill (juce::ColourGradient (Colour (0x38000000), 0.0f, innerPanel.getY(), Colour (0x00000000), 0.0f,
                                             innerPanel.getY() + 14.0f, false));
    g.fillRect (innerPanel);
    g.restoreState();

    g.setColour (Colour (0x40233238));
    g.strokePath (shape, juce::PathStrokeType (1.2f));
    g.setColour (Colour (0x80ffffff));
    g.drawLine (innerPanel.getX() + 14.0f, innerPanel.getBottom() + 1.0f, innerPanel.getRight() - 14.0f,
                innerPanel.getBottom() + 1.0f, 1.2f);
}

void paintCaption (juce::Graphics& g, const char* text, int centreX, int top)
{
    g.setColour (captionInk);
    g.setFont (trackedFont (Resources::Face::regular, 17.0f, 0.14f));
    g.drawText (text, centreX - 80, top, 160, 22, juce::Justification::centred, false);
}

// Shallow wells group each top-row control with its caption; all share one
// height so the row reads as a line.
void paintWells (juce::Graphics& g)
{
    for (const auto& control : topControls)
    {
        const auto well = Rectangle<float> (163.0f, 136.0f).withCentre ({ control.bounds.toFloat().getCentreX(), 276.0f });
        juce::Path shape;
        shape.addRoundedRectangle (well, 12.0f);

        g.setColour (Colour (0x0f1c3a44));
        g.fillPath (shape);

        g.saveState();
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (Colour (0x1a000000), 0.0f, well.getY(), Colour (0x00000000), 0.0f,
                                                 well.getY() + 8.0f, false));
        g.fillRect (well);
        g.restoreState();

        g.setColour (Colour (0x99ffffff));
        g.drawLine (well.getX() + 12.0f, well.getBottom() + 0.5f, well.getRight() - 12.0f, well.getBottom() + 0.5f, 1.0f);
    }
}

void paintTopCaptions (juce::Graphics& g)
{
    for (const auto& control : topControls)
    {
        // The freeze ring fills its square to 4 pixels from the edge; the pills end at their bounds.
        const auto gap = control.bounds.getWidth() == control.bounds.getHeight() ? 4 : 8;
        paintCaption (g, control.caption, control.bounds.getCentreX(), control.bounds.getBottom() + gap);
    }
}

void paintKnobCaptions (juce::Graphics& g)
{
    // The knob's circle fills the top 95 × 95 of its bounds (outer edge at
    // 47.5 + 46 pixels below the top), so the caption starts just under it.
    const auto circleBottom = (int) (knobWidth * 0.5 + 46.0) + 2;

    for (int i = 0; i < (int) knobCaptions.size(); ++i)
    {
        const auto top = (i % 2 == 0 ? knobTopRowY : knobBottomRowY) + circleBottom;
        paintCaption (g, knobCaptions[(size_t) i], knobX (i) + knobWidth / 2, top);
    }
}
}

juce::Image BackgroundArtwork::render()
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    paintGradient (g);
    paintMaze (g);
    paintLogo (g);
    paintTitle (g);
    paintPanel (g, outerPanel, 18.0f, Colour (0xffeef3f4), Colour (0xffd9e2e5), 18);
    paintInnerPanel (g);
    paintWells (g);
    paintTopCaptions (g);
    paintKnobCaptions (g);

    return image;
}
