#include "AboutDialog.h"

#include "widgets/Resources.h"

AboutDialog::AboutDialog()
{
    titleLabel.setFont (Resources::lightFont (24.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setText (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString
                            + "\nDesigned by " + JucePlugin_Manufacturer,
                        juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    linkButton.setColour (juce::Label::textColourId, juce::Colours::white);
    linkButton.setButtonText (websiteAddress);
    linkButton.onClick = [] { juce::URL (websiteAddress).launchInDefaultBrowser(); };
    addAndMakeVisible (linkButton);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::fromFloatRGBA (0.1f, 0.1f, 0.1f, 1.0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    const auto middle = (float) (getWidth() / 2);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.drawLine (middle, 10.0f, middle, (float) getHeight() - 10.0f, 2.0f);
}

void AboutDialog::resized()
{
    const auto half = getWidth() / 2;
    titleLabel.setBounds (10, 30, half - 20, 50);
    linkButton.setBounds (30, 100, half - 60, 24);
}
