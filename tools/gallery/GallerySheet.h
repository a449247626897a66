#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/CustomLookAndFeel.h"
#include "widgets/InputDialog.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalOverlay.h"
#include "widgets/RotaryKnobLs.h"
#include "widgets/RoundToggleButton.h"
#include "widgets/RoundedPanel.h"
#include "widgets/SpinToggleButton.h"
#include "widgets/Spinner.h"
#include "widgets/TriangleButton.h"

#include <array>
#include <memory>
#include <vector>

// A sheet of every widget in its states, each with a small note, followed by
// the editor's face: the background artwork with the controls over it.
class GallerySheet : public juce::Component
{
public:
    GallerySheet();
    ~GallerySheet() override;

    juce::Image render();

    void paint (juce::Graphics& g) override;

private:
    struct Note
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    template <typename Widget>
    Widget& add (juce::Rectangle<int> bounds, const juce::String& note);

    void addKnobs();
    void addSpinners();
    void addButtons();
    void addPanels();
    void addEditorFace();

    void paintRowTitle (juce::Graphics& g, const juce::String& title, int y) const;
    void paintEditorFace (juce::Graphics& g) const;

    CustomLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::vector<Note> notes;
    ModalOverlay overlay;
    std::unique_ptr<InputDialog> overlayDialog;
    juce::Image background;
};
