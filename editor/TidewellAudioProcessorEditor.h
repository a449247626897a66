#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AboutDialog.h"
#include "plugin/TidewellAudioProcessor.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/InputDialog.h"
#include "widgets/ModalOverlay.h"
#include "widgets/RotaryKnobLs.h"
#include "widgets/RoundToggleButton.h"
#include "widgets/SpinToggleButton.h"
#include "widgets/Spinner.h"
#include "widgets/TriangleButton.h"

#include <array>
#include <map>
#include <memory>
#include <string>

// The plug-in window. Laid out in a fixed 1062 x 897 design space over the
// background artwork, which carries every caption; the window's size comes
// only from a uniform scale of the whole editor (ScaleMenu.h).
class TidewellAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    explicit TidewellAudioProcessorEditor (TidewellAudioProcessor& processorToEdit);
    ~TidewellAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Applies the user's scale, capped by the primary display. A factor the
    // host proposes is ignored.
    void setScaleFactor (float hostProposedScale) override;

    // Shows the processor's program name in capitals. Safe from any thread:
    // off the message thread the update is passed to it.
    void updatePresetLabel();

    void attachSlider (juce::Slider& slider, int parameterIndex);
    void attachButton (juce::Button& button, int parameterIndex);

    void showAboutDialog();
    void showSaveDialog();
    void handleSaveDialogResult (std::string typedName, int buttonIndex);

    // Stores a step chosen in the scale menu, applies it and writes the settings.
    void applyChosenScale (int percent);

    // The read-out's 30 Hz refresh: the hovered parameter's name and value.
    void timerCallback() override;

    static constexpr int noParameter = 17;

private:
    static bool isInLogoZone (juce::Point<int> position) noexcept;
    bool isInScaleCorner (juce::Point<int> position) const noexcept;
    int parameterOf (const juce::Component* component) const;
    void showOnOverlay (juce::Component& dialog);
    void openPresetMenu();
    void openScaleMenu();
    bool savePresetNamed (const juce::String& name);
    void passScaledSizeToHost();
    juce::Rectangle<float> boundsToWholePixels (juce::Graphics& g) const;

    void setUpLabels();
    void setUpKnobs();
    void setUpPresetButtons();
    void setUpSpinners();
    void setUpToggles();
    void setUpOverlay();

    TidewellAudioProcessor& audioProcessor;
    int hoveredParameter = noParameter;
    CustomLookAndFeel lookAndFeel;
    std::map<const juce::Component*, int> controlParameters;
    std::array<Spinner, 3> spinners;
    SpinToggleButton stereoButton;
    std::array<RotaryKnobLs, 12> knobs;
    RoundToggleButton freezeButton;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 17> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 17> buttonAttachments;
    juce::Image background;
    InputDialog saveDialog;
    juce::Label valueLabel;
    juce::Label presetLabel;
    ModalOverlay overlay;
    AboutDialog aboutDialog;
    TriangleButton previousButton;
    TriangleButton nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TidewellAudioProcessorEditor)
};
