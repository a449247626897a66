#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/LabelButton.h"

// The panel behind the logo: product, version and maker, and a link to the
// maker's web page. Built once with the editor and shown on its overlay.
class AboutDialog : public juce::Component
{
public:
    AboutDialog();
    ~AboutDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The maker's page: both the link's text and where it leads.
    static constexpr const char* websiteAddress = JucePlugin_ManufacturerWebsite;

private:
    juce::Label titleLabel;
    LabelButton linkButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
