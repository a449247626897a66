// corvalune-screenshot: draws the editor at 100% scale into PNGs: as it
// opens (with the read-out of one knob), with the about dialog and with the
// save dialog.
//
//   corvalune-screenshot OUTPUT_FOLDER [PRESETS_FOLDER]
//
// The editor starts from "Basic Reverb" when PRESETS_FOLDER holds it. The
// user's own presets and settings are never touched: the program works in a
// scratch folder.

#include "editor/ScaleMenu.h"
#include "editor/TidewellAudioProcessorEditor.h"
#include "plugin/PresetLibrary.h"
#include "plugin/UserSettings.h"

#include <iostream>

namespace
{
const char* const startupPreset = "Basic Reverb";

// Stands in for the startup preset when there is none to copy.
void setSomeParameters (TidewellAudioProcessor& processor)
{
    const std::pair<corvalune::ParameterIndex, float> values[] = {
        { corvalune::dryIndex, 0.8f },
        { corvalune::wetIndex, 0.7f },
        { corvalune::decayIndex, 0.55f },
        { corvalune::diffuseIndex, 0.6f },
        { corvalune::lateSizeIndex, 0.5f },
        { corvalune::highCutIndex, 0.7f },
        { corvalune::stagesIndex, 0.5f },
        { corvalune::stereoIndex, 1.0f },
    };

    for (const auto& [index, value] : values)
        processor.parameters.getParameter (corvalune::parameterIds[index])->setValueNotifyingHost (value);

    processor.changeProgramName (0, startupPreset);
}

juce::MouseEvent mouseEventFrom (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(), centre, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1, false };
}

// The editor as the host window shows it: at its own scale factor.
bool writeSnapshot (TidewellAudioProcessorEditor& editor, const juce::File& file)
{
    const auto scale = editor.getTransform().mat00;
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (stream.openedOk() && png.writeImageToStream (image, stream))
        return true;

    std::cerr << "corvalune-screenshot: cannot write " << file.getFullPathName() << "\n";
    return false;
}

ModalOverlay& overlayOf (TidewellAudioProcessorEditor& editor)
{
    // The overlay is always the editor's topmost child.
    return dynamic_cast<ModalOverlay&> (*editor.getChildComponent (editor.getNumChildComponents() - 1));
}

int run (const juce::File& outputFolder, const juce::File& presetsFolder)
{
    const auto preset = presetsFolder.getChildFile (juce::String (startupPreset) + ".xml");

    if (preset.existsAsFile())
    {
        corvalune::ensureUserFolders();
        preset.copyFileTo (corvalune::presetFolder().getChildFile (preset.getFileName()));
    }

    // 100% of a work area where every step fits gives the factor 0.8,
    // whatever display the program runs on.
    corvalune::UserSettings::uiScaling = 100;
    setUserAreaSource ([] { return std::optional<juce::Rectangle<int>> ({ 0, 0, 2560, 1400 }); });

    TidewellAudioProcessor processor;
    if (processor.getProgramName (0) != startupPreset)
        setSomeParameters (processor);

    TidewellAudioProcessorEditor editor (processor);
    editor.setVisible (true);

    const auto decayKnob = 2 + corvalune::decayIndex; // after the two labels
    editor.mouseEnter (mouseEventFrom (*editor.getChildComponent (decayKnob)));
    editor.timerCallback();

    if (! outputFolder.createDirectory() || ! writeSnapshot (editor, outputFolder.getChildFile ("editor.png")))
        return 1;

    editor.showAboutDialog();
    if (! writeSnapshot (editor, outputFolder.getChildFile ("editor-about.png")))
        return 1;

    editor.showSaveDialog();
    if (auto* dialog = dynamic_cast<InputDialog*> (overlayOf (editor).content))
        dialog->textEditor.setText ("Late Night Hall");

    return writeSnapshot (editor, outputFolder.getChildFile ("editor-save.png")) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: corvalune-screenshot OUTPUT_FOLDER [PRESETS_FOLDER]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto outputFolder = here.getChildFile (argv[1]);
    const auto presetsFolder = argc == 3 ? here.getChildFile (argv[2]) : juce::File();

    const auto scratch = juce::File::createTempFile ("corvalune-screenshot");
    scratch.createDirectory();
    corvalune::setApplicationDataFolder (scratch);

    const auto result = run (outputFolder, presetsFolder);

    scratch.deleteRecursively();
    return result;
}
