#include "ModalOverlay.h"

ModalOverlay::ModalOverlay() = default;

ModalOverlay::~ModalOverlay() = default;

// Clicks on the dialog go to the dialog, so this only sees the dimmed area.
void ModalOverlay::mouseDown (const juce::MouseEvent&)
{
    if (closeOnClick)
        setVisible (false);
}

void ModalOverlay::paint (juce::Graphics& g)
{
    // Stay above everything else and pull the keyboard focus into the dialog,
    // so that its text field takes the typing.
    toFront (true);
    setPaintingIsUnclipped (true);

    g.fillAll (juce::Colours::black.withAlpha (0.7f));
}

void ModalOverlay::resized()
{
    if (content != nullptr)
        content->setCentreRelative (0.5f, 0.5f);
}

void ModalOverlay::setContent (juce::Component& dialog)
{
    if (content != nullptr)
        removeAllChildren();

    content = &dialog;
    addAndMakeVisible (dialog);
    dialog.setCentreRelative (0.5f, 0.5f);
}
