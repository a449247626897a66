#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A dimming layer over the whole editor that shows one dialog, centred.
// Showing and hiding is the overlay's own visibility.
class ModalOverlay : public juce::Component
{
public:
    ModalOverlay();
    ~ModalOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Replaces the dialog shown; the dialog stays owned by the caller.
    void setContent (juce::Component& dialog);

    bool closeOnClick = true;
    juce::Component* content = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalOverlay)
};
