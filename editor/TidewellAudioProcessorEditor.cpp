#include "TidewellAudioProcessorEditor.h"

#include "Capitals.h"
#include "PresetMenu.h"
#include "ScaleMenu.h"
#include "SpinnerTexts.h"
#include "WindowSizeHint.h"
#include "plugin/Parameters.h"
#include "plugin/PresetLibrary.h"
#include "plugin/UserSettings.h"
#include "widgets/Palette.h"
#include "widgets/Resources.h"

namespace
{
using Editor = TidewellAudioProcessorEditor;

constexpr int designWidth = 1062;
constexpr int designHeight = 897;

constexpr juce::uint32 surroundColour = 0xff73a999; // RGB 115, 169, 153, behind the artwork
constexpr int readOutLength = 32;

const char* const notWrittenMessage = "The preset file could not be written.";

// What the save dialog says of a name it refuses: the reason for that name.
juce::String refusalOf (const juce::String& name, corvalune::PresetNameProblem problem)
{
    using Problem = corvalune::PresetNameProblem;

    switch (problem)
    {
        case Problem::empty:
            return "Type a name for the preset.";
        case Problem::dotsOnly:
            return name.quoted() + " stands for a folder, not a file: choose another name.";
        case Problem::tooLong:
            return "That name is " + juce::String ((int) name.getNumBytesAsUTF8()) + " bytes long; at most "
                   + juce::String (corvalune::longestPresetNameBytes) + " fit (letters beyond A to Z take 2 to 4).";
        case Problem::folderSeparator:
            return "A preset name cannot hold / or \\, which separate folders.";
        case Problem::controlCharacter:
            return "A preset name cannot hold tabs, line breaks or other control characters.";
        case Problem::reservedCharacter:
            return "A preset name cannot hold < > : \" | ? or *.";
        case Problem::endsInSpaceOrDot:
            return "A preset name cannot end in a space or a dot.";
        case Problem::deviceName:
            return name.quoted() + " names a device on Windows: choose another name.";
        case Problem::none:
            break;
    }

    return {};
}

constexpr auto pointingHand = juce::MouseCursor::PointingHandCursor;
constexpr auto upDownArrow = juce::MouseCursor::BottomEdgeResizeCursor;

// Knob i sits over its caption: columns 135 apart, even indices on the upper row.
juce::Rectangle<int> knobBounds (int index) noexcept
{
    return { 144 + 135 * (index / 2), index % 2 == 0 ? 393 : 545, 95, 85 };
}
} // namespace

TidewellAudioProcessorEditor::TidewellAudioProcessorEditor (TidewellAudioProcessor& processorToEdit)
    : AudioProcessorEditor (&processorToEdit),
      audioProcessor (processorToEdit)
{
    background = juce::ImageFileFormat::loadFrom (BinaryData::bg100_png, (size_t) BinaryData::bg100_pngSize);
    hoveredParameter = noParameter;

    setSize (designWidth, designHeight);
    setLookAndFeel (&lookAndFeel);
    corvalune::UserSettings::load();

    setUpLabels();
    setUpKnobs();
    setUpPresetButtons();
    setUpSpinners();
    setUpToggles();
    setUpOverlay();

    startTimerHz (30);

    // Dialogs show at 1.5 times their size, about the editor's centre.
    overlay.setTransform (juce::AffineTransform::scale (1.5f, 1.5f, 531.0f, 448.0f));

    // Make the editor's weak-reference block here, on the message thread, so
    // that updatePresetLabel can take a SafePointer from any other thread.
    [[maybe_unused]] const juce::Component::SafePointer<Editor> prepared (this);
}

TidewellAudioProcessorEditor::~TidewellAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void TidewellAudioProcessorEditor::setUpLabels()
{
    valueLabel.setBounds (630, 855, 400, 32);
    valueLabel.setFont (Resources::regularFont (36.0f));
    valueLabel.setJustificationType (juce::Justification::centredRight);
    valueLabel.setColour (juce::Label::textColourId, Palette::paleSlate.withAlpha (0.9f));
    valueLabel.setText (" ", juce::dontSendNotification);
    // The read-out reaches into the scale corner; clicks there belong to the
    // editor's surface, not to a label nobody can use.
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);

    presetLabel.setBounds (231, 812, 600, 50);
    presetLabel.setFont (Resources::regularFont (48.0f));
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));
    presetLabel.setText (toCapitals (audioProcessor.getProgramName (0)), juce::dontSendNotification);
    presetLabel.addMouseListener (this, false);
    presetLabel.setMouseCursor (pointingHand);
    addAndMakeVisible (presetLabel);
}

void TidewellAudioProcessorEditor::setUpKnobs()
{
    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob.setBounds (knobBounds (i));
        addAndMakeVisible (knob);
        attachSlider (knob, i);
    }
}

void TidewellAudioProcessorEditor::setUpPresetButtons()
{
    previousButton.setBounds (30, getHeight() - 73, 18, 20);
    nextButton.setBounds (60, getHeight() - 73, 18, 20);
    previousButton.pointsLeft = true;

    for (auto* button : { &previousButton, &nextButton })
    {
        addAndMakeVisible (*button);
        button->setMouseCursor (pointingHand);
    }

    // The processor's name change refreshes the label too; asking again keeps
    // the bar right whatever thread or order that notification takes.
    previousButton.onClick = [this] {
        audioProcessor.previousPreset();
        updatePresetLabel();
    };

    nextButton.onClick = [this] {
        audioProcessor.nextPreset();
        updatePresetLabel();
    };
}

void TidewellAudioProcessorEditor::setUpSpinners()
{
    struct Setting
    {
        juce::Rectangle<int> bounds;
        int parameterIndex;
        std::function<juce::String (double)> text;
    };

    const Setting settings[] = { { { 62, 240, 135, 45 }, corvalune::stagesIndex, spinnertexts::stagesText },
                                 { { 255, 240, 135, 45 }, corvalune::shimmerIndex, spinnertexts::shimmerText },
                                 { { 865, 240, 135, 45 }, corvalune::saturateIndex, spinnertexts::saturateText } };

    for (size_t i = 0; i < spinners.size(); ++i)
    {
        spinners[i].setBounds (settings[i].bounds);
        attachSlider (spinners[i], settings[i].parameterIndex);
        spinners[i].textFunction = settings[i].text;
    }

    // Three steps need a shorter drag than the default.
    spinners[2].setMouseDragSensitivity (100);

    for (auto& spinner : spinners)
        spinner.setMouseCursor (upDownArrow);

    for (auto& spinner : spinners)
        addAndMakeVisible (spinner);
}

void TidewellAudioProcessorEditor::setUpToggles()
{
    stereoButton.setBounds (672, 240, 135, 45);
    stereoButton.offText = "OFF";
    stereoButton.onText = "ON";
    attachButton (stereoButton, corvalune::stereoIndex);
    addAndMakeVisible (stereoButton);
    stereoButton.setMouseCursor (pointingHand);

    freezeButton.setBounds (486, 220, 90, 90);
    attachButton (freezeButton, corvalune::freezeIndex);
    addAndMakeVisible (freezeButton);
}

void TidewellAudioProcessorEditor::setUpOverlay()
{
    aboutDialog.setBounds (0, 0, 550, 180);
    overlay.setContent (aboutDialog);
    overlay.setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (overlay);
    overlay.setVisible (false);
}

//==============================================================================
void TidewellAudioProcessorEditor::attachSlider (juce::Slider& slider, int parameterIndex)
{
    auto& slot = sliderAttachments[(size_t) parameterIndex];
    slot.reset();
    slot = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, corvalune::parameterIds[parameterIndex], slider);

    slider.addMouseListener (this, false);
    controlParameters[&slider] = parameterIndex;
}

void TidewellAudioProcessorEditor::attachButton (juce::Button& button, int parameterIndex)
{
    auto& slot = buttonAttachments[(size_t) parameterIndex];
    slot.reset();
    slot = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.parameters, corvalune::parameterIds[parameterIndex], button);

    button.addMouseListener (this, false);
    controlParameters[&button] = parameterIndex;
}

int TidewellAudioProcessorEditor::parameterOf (const juce::Component* component) const
{
    const auto found = controlParameters.find (component);
    return found == controlParameters.end() ? noParameter : found->second;
}

//==============================================================================
// The editor listens to its controls' mouse events, so the read-out follows
// whichever control the mouse is over. An exit only clears the control it
// belongs to: moving into a neighbour reads the same whichever event comes first.
void TidewellAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    const auto index = parameterOf (event.eventComponent);

    if (index != noParameter)
        hoveredParameter = index;
}

void TidewellAudioProcessorEditor::mouseExit (const juce::MouseEvent& event)
{
    const auto index = parameterOf (event.eventComponent);

    if (index != noParameter && index == hoveredParameter)
        hoveredParameter = noParameter;
}

void TidewellAudioProcessorEditor::timerCallback()
{
    if (hoveredParameter == noParameter)
    {
        valueLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto index = hoveredParameter;
    const auto text = juce::String (corvalune::parameterNames[index]) + ": "
                      + corvalune::valueToText (audioProcessor.getNormalisedValue (index), readOutLength, index);
    valueLabel.setText (text.toUpperCase(), juce::dontSendNotification);
}

//==============================================================================
bool TidewellAudioProcessorEditor::isInLogoZone (juce::Point<int> position) noexcept
{
    return position.x < 320 && position.y <= 100;
}

bool TidewellAudioProcessorEditor::isInScaleCorner (juce::Point<int> position) const noexcept
{
    return (double) position.x >= getWidth() - 40.0 && (double) position.y >= getHeight() - 40.0;
}

void TidewellAudioProcessorEditor::mouseMove (const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;

    const auto position = event.getPosition();
    const auto overZone = isInLogoZone (position) || isInScaleCorner (position);
    setMouseCursor (overZone ? pointingHand : juce::MouseCursor::NormalCursor);
}

void TidewellAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &presetLabel)
    {
        openPresetMenu();
        return;
    }

    if (event.eventComponent != this)
        return;

    const auto position = event.getPosition();

    if (isInLogoZone (position))
        showAboutDialog();
    else if (isInScaleCorner (position))
        openScaleMenu();
}

//==============================================================================
void TidewellAudioProcessorEditor::visibilityChanged()
{
    setScaleFactor (1.0f);
}

void TidewellAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (surroundColour));

    // drawImage takes the current opacity.
    g.setOpacity (1.0f);
    g.drawImage (background, boundsToWholePixels (g), juce::RectanglePlacement::stretchToFit);

    // Marks the corner that opens the scale menu; fixed, like every position here.
    juce::Path corner;
    corner.addTriangle (1030.0f, 897.0f, 1062.0f, 865.0f, 1062.0f, 897.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillPath (corner);
}

// At most scales the editor ends inside the window's last column and row of
// pixels. The surround fills those pixels whole, while the artwork, drawn to
// the editor's edge, would cover only a part of them and leave a light line:
// the artwork is stretched to the pixels' edge (by less than a pixel).
juce::Rectangle<float> TidewellAudioProcessorEditor::boundsToWholePixels (juce::Graphics& g) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto pixelsPerUnit = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (pixelsPerUnit > 0.0f))
        return bounds;

    const auto toPixelEdge = [pixelsPerUnit] (float length) {
        return std::ceil (length * pixelsPerUnit - 0.001f) / pixelsPerUnit;
    };

    return bounds.withSize (toPixelEdge (bounds.getWidth()), toPixelEdge (bounds.getHeight()));
}

void TidewellAudioProcessorEditor::resized()
{
    overlay.setBounds (getLocalBounds());
}

//==============================================================================
void TidewellAudioProcessorEditor::setScaleFactor (float)
{
    const auto userArea = getPrimaryUserArea();
    if (! userArea)
        return;

    const auto factor = scaleFactorFor (corvalune::UserSettings::uiScaling, maximumScaleFor (*userArea));
    AudioProcessorEditor::setScaleFactor (factor);

    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        passScaledSizeToHost();

    repaint();
}

// The LV2 wrapper sizes the host's window after the editor only when the
// editor's size changes, not its scale. A step to another size and back makes
// it pass the scaled size on. The wrapper then fits the editor into the
// window, which may round it a unit past its design size: the last call sets
// that back without changing the window. Hosts that embed through suil also
// need the size in the window's hints, or their window never shrinks.
void TidewellAudioProcessorEditor::passScaledSizeToHost()
{
    setSize (designWidth / 2, designHeight / 2);
    setSize (designWidth, designHeight);
    setSize (designWidth, designHeight);

    publishWindowSizeHint (*this);
}

void TidewellAudioProcessorEditor::openScaleMenu()
{
    ::showScaleMenu (lookAndFeel, (float) getMaximumScale(),
                     [safeThis = juce::Component::SafePointer<Editor> (this)] (int percent) {
                         if (safeThis != nullptr)
                             safeThis->applyChosenScale (percent);
                     });
}

void TidewellAudioProcessorEditor::applyChosenScale (int percent)
{
    corvalune::UserSettings::uiScaling = percent;
    setScaleFactor (1.0f);
    corvalune::UserSettings::save();
}

//==============================================================================
void TidewellAudioProcessorEditor::updatePresetLabel()
{
    // A host may restore a state, and so rename the program, on any thread.
    // The label is then updated later on the message thread, unless the
    // editor has gone by then.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)] {
            if (safeThis != nullptr)
                safeThis->updatePresetLabel();
        });
        return;
    }

    presetLabel.setText (toCapitals (audioProcessor.getProgramName (0)), juce::sendNotification);
}

void TidewellAudioProcessorEditor::openPresetMenu()
{
    const juce::Component::SafePointer<Editor> safeThis (this);

    ::showPresetMenu (
        audioProcessor, lookAndFeel,
        [safeThis] {
            if (safeThis != nullptr)
                safeThis->updatePresetLabel();
        },
        [safeThis] {
            if (safeThis != nullptr)
                safeThis->showSaveDialog();
        });
}

void TidewellAudioProcessorEditor::showOnOverlay (juce::Component& dialog)
{
    overlay.setContent (dialog);
    overlay.setVisible (true);
}

void TidewellAudioProcessorEditor::showAboutDialog()
{
    showOnOverlay (aboutDialog);
}

void TidewellAudioProcessorEditor::showSaveDialog()
{
    saveDialog.show ("Save Preset", { "Save", "Cancel" },
                     [this] (std::string typedName, int buttonIndex) {
                         handleSaveDialogResult (std::move (typedName), buttonIndex);
                     });
    showOnOverlay (saveDialog);
}

void TidewellAudioProcessorEditor::handleSaveDialogResult (std::string typedName, int buttonIndex)
{
    if (buttonIndex == 0)
    {
        if (! savePresetNamed (juce::String::fromUTF8 (typedName.data(), (int) typedName.size())))
            return;

        updatePresetLabel();
    }

    overlay.setVisible (false);
}

// A name that cannot make a preset file is refused with the reason in the
// dialog, which stays open: nothing is written and the current name stays.
bool TidewellAudioProcessorEditor::savePresetNamed (const juce::String& name)
{
    if (const auto problem = corvalune::findPresetNameProblem (name); problem != corvalune::PresetNameProblem::none)
    {
        saveDialog.showMessage (refusalOf (name, problem).toStdString());
        return false;
    }

    const auto previousName = audioProcessor.getProgramName (0);

    if (! audioProcessor.savePreset (name))
    {
        // The name was made current before the write failed.
        audioProcessor.changeProgramName (0, previousName);
        updatePresetLabel();
        saveDialog.showMessage (notWrittenMessage);
        return false;
    }

    return true;
}
