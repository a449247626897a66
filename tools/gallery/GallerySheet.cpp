/*
 * Builds one sheet that shows each custom widget in several states, each with a small note under
 * it, and below them the editor's face: the background picture with controls placed where the
 * editor puts them. The constructor creates every widget through add, which keeps ownership in
 * widgets and records the note. paint draws the tiles, row titles, notes and face picture, and
 * JUCE then paints the child widgets over them. render paints the whole component with its
 * children into an image the size of the sheet.
 */
#include "GallerySheet.h"

#include "widgets/Palette.h"
#include "widgets/Resources.h"

namespace
{
// The sheet is 1102 wide so that the 1062-wide editor face fits between two 20-pixel margins;
// faceTop is where that face starts.
constexpr int sheetWidth = 1102;
constexpr int faceTop = 860;
constexpr int margin = 20;

// Each tile spans 1062 pixels, the sheet width less both margins, and each top leaves room for a
// row title in the 22 pixels above it.
const juce::Rectangle<int> knobTile { margin, 40, sheetWidth - 2 * margin, 150 };
const juce::Rectangle<int> spinnerTile { margin, 225, sheetWidth - 2 * margin, 95 };
const juce::Rectangle<int> buttonTile { margin, 355, sheetWidth - 2 * margin, 150 };
const juce::Rectangle<int> panelTile { margin, 540, sheetWidth - 2 * margin, 290 };

const juce::Colour sheetColour { 0xff17212b };
const juce::Colour innerPanelColour { 0xffb0c1c6 };
const juce::Colour outerPanelColour { 0xffe6ecee };
}

GallerySheet::GallerySheet()
{
    // Children that have no look-and-feel of their own use this one through their parent.
    setLookAndFeel (&lookAndFeel);
    // Height 860 + 898 + 20 = 1778: the face's top, the picture's height and a bottom margin.
    setSize (sheetWidth, faceTop + 898 + margin);

    // loadFrom gives a null image when the data cannot be decoded; paintEditorFace then shows only
    // its flat fill.
    background = juce::ImageFileFormat::loadFrom (BinaryData::bg100_png, (size_t) BinaryData::bg100_pngSize);

    addKnobs();
    addSpinners();
    addButtons();
    addPanels();
    addEditorFace();
}

GallerySheet::~GallerySheet()
{
    // Widgets go first, including the holder that parents overlay, while the look-and-feel they
    // use still exists; clearing it last leaves no component using the lookAndFeel member when
    // that member is destroyed after this body.
    widgets.clear();
    overlayDialog.reset();
    setLookAndFeel (nullptr);
}

template <typename Widget>
Widget& GallerySheet::add (juce::Rectangle<int> bounds, const juce::String& note)
{
    // The returned reference stays valid as widgets grows, since the vector moves only the
    // unique_ptrs and not the widgets.
    auto widget = std::make_unique<Widget>();
    auto& result = *widget;
    widget->setBounds (bounds);
    addAndMakeVisible (*widget);
    widgets.push_back (std::move (widget));

    if (note.isNotEmpty())
        notes.push_back ({ note, bounds.withY (bounds.getBottom() + 2).withHeight (16).expanded (30, 0) });

    return result;
}

void GallerySheet::addKnobs()
{
    const std::array<double, 5> values { 0.0, 0.25, 0.5, 0.75, 1.0 };

    // Five knobs 150 pixels apart, at x 60 to 660, each note naming its value, such as "p = 0.25";
    // dontSendNotification sets the value without calling any listener.
    for (size_t i = 0; i < values.size(); ++i)
        add<RotaryKnobLs> ({ 60 + 150 * (int) i, 55, 95, 85 }, "p = " + juce::String (values[i]))
            .setValue (values[i], juce::dontSendNotification);

    auto& hovered = add<RotaryKnobLs> ({ 810, 55, 95, 85 }, "p = 0.5, hovered");
    hovered.setValue (0.5, juce::dontSendNotification);
    hovered.hovered = true;

    auto& thick = add<RotaryKnobLs> ({ 960, 55, 95, 85 }, "line 4, p = 0.6");
    thick.setValue (0.6, juce::dontSendNotification);
    thick.lineThickness = 4.0;
}

void GallerySheet::addSpinners()
{
    auto& plain = add<Spinner> ({ 40, 240, 135, 45 }, "default text, p = 0.5");
    plain.setValue (0.5, juce::dontSendNotification);

    auto& stages = add<Spinner> ({ 215, 240, 135, 45 }, "\"12\"");
    // textFunction makes the spinner show a fixed string whatever its value; the fourth string is
    // longer than its 135-pixel box.
    stages.textFunction = [] (double) { return juce::String ("12"); };

    auto& hovered = add<Spinner> ({ 390, 240, 135, 45 }, "\"+ U/D\", hovered");
    hovered.textFunction = [] (double) { return juce::String ("+ U/D"); };
    hovered.hovered = true;

    auto& longText = add<Spinner> ({ 565, 240, 135, 45 }, "too long: ellipsis");
    longText.textFunction = [] (double) { return juce::String ("VERY LONG TEXT"); };

    add<SpinToggleButton> ({ 740, 240, 135, 45 }, "spin toggle, off").offText = "OFF";

    auto& on = add<SpinToggleButton> ({ 915, 240, 135, 45 }, "on, hovered");
    on.onText = "ON";
    on.setToggleState (true, juce::dontSendNotification);
    on.hovered = true;
}

void GallerySheet::addButtons()
{
    const std::array<const char*, 4> roundNotes { "off", "on", "off, hovered", "on, hovered" };

    // Odd i turns the toggle on and i ≥ 2 marks it hovered, giving off, on, off hovered, on
    // hovered in the same order as roundNotes.
    for (int i = 0; i < 4; ++i)
    {
        auto& toggle = add<RoundToggleButton> ({ 40 + 120 * i, 370, 90, 90 }, roundNotes[(size_t) i]);
        toggle.setToggleState (i % 2 == 1, juce::dontSendNotification);
        toggle.hovered = i >= 2;
    }

    const std::array<const char*, 4> arrowNotes { "left", "right", "left, over", "right, over" };

    for (int i = 0; i < 4; ++i)
    {
        // Arrows at x 540, 610, 680 and 750; even i point left, and the last two are put in the
        // over state.
        auto& arrow = add<TriangleButton> ({ 540 + 70 * i, 405, 18, 20 }, arrowNotes[(size_t) i]);
        arrow.pointsLeft = i % 2 == 0;

        if (i >= 2)
            arrow.setState (juce::Button::buttonOver);
    }

    for (int i = 0; i < 2; ++i)
    {
        // The links sit right of x 490, on the darker part of buttonTile, which is why their text
        // is white.
        auto& link = add<LabelButton> ({ 830, 375 + 60 * i, 230, 34 }, i == 0 ? "link" : "link, hovered");
        link.setButtonText ("larkspire.example");
        link.setColour (juce::Label::textColourId, juce::Colours::white);
        link.hovered = i == 1;
    }
}

void GallerySheet::addPanels()
{
    add<RoundedPanel> ({ 40, 560, 160, 110 }, "rounded panel");

    auto& bare = add<RoundedPanel> ({ 40, 700, 160, 100 }, "no outline");
    bare.outlineThickness = 0.0;

    auto& dialog = add<InputDialog> ({ 230, 560, 450, 200 }, "input dialog, two buttons");
    dialog.show ("Save preset as", { "Save", "Cancel" }, [] (std::string, int) {});
    dialog.textEditor.setText ("Cathedral Shimmer");

    // The overlay paints unclipped, as it covers the whole editor; here a
    // holder of its size keeps it in its tile. The dialog is narrower than its
    // row of buttons, which sticks out on both sides.
    auto& holder = add<juce::Component> ({ 710, 560, 350, 250 }, "overlay, 200-wide dialog, three buttons");
    // The overlay fills its 350 × 250 holder. The dialog stays owned by overlayDialog, since
    // setContent is given only a reference.
    overlay.setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (overlay);

    overlayDialog = std::make_unique<InputDialog>();
    overlayDialog->setSize (200, 150);
    overlayDialog->show ("A long title that needs two lines", { "One", "Two", "Three" }, [] (std::string, int) {});
    overlay.setContent (*overlayDialog);
}

void GallerySheet::addEditorFace()
{
    const auto origin = juce::Point<int> (margin, faceTop);

    for (int i = 0; i < 12; ++i)
    {
        // Places follow the artwork's knobX and rows: i = 5 gives x 144 + 135 × 2 = 414 on the
        // lower row at 545, moved by origin to (434, 1405). The fifth knob, i = 4, gets 0.15 +
        // 0.24 = 0.39 and is hovered, matching the "EARLY SIZE: 39 %" label that paintEditorFace
        // draws.
        auto& knob = add<RotaryKnobLs> ({ 144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85 }, {});
        knob.setTopLeftPosition (knob.getPosition() + origin);
        knob.setValue (0.15 + 0.06 * i, juce::dontSendNotification);
        knob.hovered = i == 4;
    }

    const std::array<const char*, 3> spinnerTexts { "8", "+ UP", "SOFT" };
    // These bounds, the stereo toggle's and the round toggle's are those of the artwork's
    // topControls, so each control lands over its caption.
    const std::array<juce::Rectangle<int>, 3> spinnerBounds { { { 62, 240, 135, 45 }, { 255, 240, 135, 45 }, { 865, 240, 135, 45 } } };

    for (size_t i = 0; i < spinnerTexts.size(); ++i)
    {
        auto& spinner = add<Spinner> (spinnerBounds[i] + origin, {});
        const juce::String text (spinnerTexts[i]);
        // Each lambda holds its own copy of the text.
        spinner.textFunction = [text] (double) { return text; };
    }

    auto& stereo = add<SpinToggleButton> (juce::Rectangle<int> (672, 240, 135, 45) + origin, {});
    stereo.offText = "OFF";
    stereo.onText = "ON";
    stereo.setToggleState (true, juce::dontSendNotification);

    add<RoundToggleButton> (juce::Rectangle<int> (486, 220, 90, 90) + origin, {});

    auto& previous = add<TriangleButton> (juce::Rectangle<int> (30, 824, 18, 20) + origin, {});
    previous.pointsLeft = true;
    add<TriangleButton> (juce::Rectangle<int> (60, 824, 18, 20) + origin, {});
}

void GallerySheet::paintRowTitle (juce::Graphics& g, const juce::String& title, int y) const
{
    g.setColour (Palette::paleSlate);
    g.setFont (Resources::regularFont (15.0f));
    // The title fills the 20-pixel strip ending 2 pixels above y; for the face, that is 838 to
    // 858.
    g.drawText (title, margin, y - 22, 600, 20, juce::Justification::centredLeft, false);
}

// What the editor itself paints under its controls, plus its two labels.
void GallerySheet::paintEditorFace (juce::Graphics& g) const
{
    g.saveState();
    // Moving the origin to the face's top-left lets the editor's own coordinates be used below;
    // the clip keeps all of it within the face's 1062 × 897.
    g.setOrigin ({ margin, faceTop });
    g.reduceClipRegion (0, 0, 1062, 897);

    // Flat colour under the picture, seen only where drawImage draws nothing.
    g.fillAll (juce::Colour::fromRGB (115, 169, 153));

    // Images are drawn with the current colour's opacity, so make it opaque.
    g.setOpacity (1.0f);
    g.drawImage (background, { 0.0f, 0.0f, 1062.0f, 897.0f }, juce::RectanglePlacement::stretchToFit);

    juce::Path corner;
    corner.addTriangle (1030.0f, 897.0f, 1062.0f, 865.0f, 1062.0f, 897.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillPath (corner);

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (Resources::regularFont (48.0f));
    // The final true lets text too wide for its box end with an ellipsis.
    g.drawText ("BASIC REVERB", 231, 812, 600, 50, juce::Justification::centred, true);

    g.setColour (Palette::paleSlate.withAlpha (0.9f));
    g.setFont (Resources::regularFont (36.0f));
    g.drawText ("EARLY SIZE: 39 %", 630, 855, 400, 32, juce::Justification::centredRight, true);

    g.restoreState();
}

void GallerySheet::paint (juce::Graphics& g)
{
    g.fillAll (sheetColour);

    g.setColour (innerPanelColour);
    g.fillRect (knobTile);
    g.setColour (outerPanelColour);
    g.fillRect (spinnerTile);
    // The button tile is light up to x 490, under the round toggles, and darker beyond, under the
    // arrows and links.
    g.fillRect (buttonTile.withWidth (470));
    g.setColour (sheetColour.brighter (0.3f));
    g.fillRect (buttonTile.withTrimmedLeft (470));
    g.setColour (juce::Colour (0xff3d6470));
    g.fillRect (panelTile);

    paintRowTitle (g, "RotaryKnobLs", knobTile.getY());
    paintRowTitle (g, "Spinner, SpinToggleButton", spinnerTile.getY());
    paintRowTitle (g, "RoundToggleButton, TriangleButton, LabelButton", buttonTile.getY());
    paintRowTitle (g, "RoundedPanel, InputDialog, ModalOverlay", panelTile.getY());
    paintRowTitle (g, "Editor face: artwork with the controls over it", faceTop);

    g.setFont (Resources::regularFont (13.0f));

    for (const auto& note : notes)
    {
        // A note is drawn light on dark unless its centre lies in a light tile; the first link's
        // note, centred at (945, 419), falls right of the light band and is drawn white.
        const auto onDark = ! knobTile.contains (note.area.getCentre()) && ! spinnerTile.contains (note.area.getCentre())
                            && ! buttonTile.withWidth (470).contains (note.area.getCentre());
        g.setColour (onDark ? juce::Colours::white.withAlpha (0.8f) : Palette::charcoal);
        g.drawText (note.text, note.area, juce::Justification::centred, false);
    }

    // Drawn last in this method; JUCE paints the children after paint returns, so the face's
    // widgets appear over the picture.
    paintEditorFace (g);
}

juce::Image GallerySheet::render()
{
    // Same size as the component, 1102 × 1778; paintEntireComponent draws it and every visible
    // child, and false keeps their alpha levels.
    juce::Image image (juce::Image::RGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paintEntireComponent (g, false);
    return image;
}
