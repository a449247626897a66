#include "AboutDialog.h"

#include "widgets/Resources.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <spawn.h>
 #include <sys/wait.h>

extern char** environ;
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The framework forks a shell for the browser and never waits for it, which
// leaves a zombie in the host for every click. Here a shell starts the opener
// in the background, in a session of its own, and exits at once; it is waited
// for here, and the opener, no child of the host, is reaped by the system.
void openWebPage (const char* address)
{
    const char* const script = "{ xdg-open \"$1\" || x-www-browser \"$1\"; } </dev/null >/dev/null 2>&1 &";
    const char* const arguments[] = { "sh", "-c", script, "sh", address, nullptr };

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init (&attributes) != 0)
        return;

    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    pid_t shell = 0;
    const auto started = posix_spawn (&shell, "/bin/sh", nullptr, &attributes, const_cast<char* const*> (arguments), environ);
    posix_spawnattr_destroy (&attributes);

    if (started != 0)
        return;

    while (waitpid (shell, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
#else
void openWebPage (const char* address)
{
    juce::URL (address).launchInDefaultBrowser();
}
#endif
} // namespace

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
    linkButton.onClick = [] { openWebPage (websiteAddress); };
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
