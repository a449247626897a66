#pragma once

#include "Parameters.h"
#include "engine/ParameterHandOver.h"
#include "engine/ReverbEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in instance the host talks to: owns the parameters and the two
// reverb engines, routes every audio block through them, and keeps the name of
// the current preset as its single program.
class TidewellAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener,
                               private juce::AsyncUpdater
{
public:
    TidewellAudioProcessor();
    ~TidewellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    //==============================================================================
    // Presets are files in the user's preset folder (PresetLibrary.h), named
    // after the preset. A name that cannot be a file there (isValidPresetName)
    // loads, writes and deletes nothing. Message thread only.

    // Loads the named preset when its file exists, as a state restore, except
    // that a document of another kind sets no name. Returns whether its
    // document restored the parameters.
    bool loadPreset (const juce::String& name);

    // Makes the name current and writes the state to its preset file. Returns
    // whether the file was written; a refused name changes nothing.
    bool savePreset (const juce::String& name);

    // Deletes the current preset's file, then loads the first preset left.
    void deleteCurrentPreset();

    // The preset after or before the current one in listPresets, wrapping
    // round; the first one when the current name is not in the list. Names
    // whose file does not read as a preset are passed over.
    void nextPreset();
    void previousPreset();

    // A preset file anywhere (the render tool's --preset-file), loaded as
    // loadPreset loads one.
    bool loadPresetFile (const juce::File& file);

    // Writes the state's XML text, with the current name, to any file.
    bool writePresetFile (const juce::File& file);

    //==============================================================================
    [[nodiscard]] float getNormalisedValue (int parameterIndex) const;

    // Whether the last prepared layout had more than one input channel.
    [[nodiscard]] bool hasStereoInput() const noexcept { return stereoInput; }

    // The engines, for tests and the render tool; the audio thread owns them.
    [[nodiscard]] const corvalune::ReverbEngine& getFirstEngine() const noexcept { return firstEngine; }
    [[nodiscard]] const corvalune::ReverbEngine& getSecondEngine() const noexcept { return secondEngine; }

private:
    // Refreshes the open editor's preset label, on the message thread.
    void handleAsyncUpdate() override;

    // Applies a parsed state, or with none keeps the values and the name;
    // either way the engines are reset. Returns whether the values were set.
    bool restoreState (std::unique_ptr<juce::XmlElement> document);
    [[nodiscard]] bool isOwnState (const juce::XmlElement& document) const;
    [[nodiscard]] std::unique_ptr<juce::XmlElement> presetDocumentIn (const juce::MemoryBlock& content) const;
    void stepThroughPresets (int direction);
    void pushAllParametersToEngines();
    void renderPart (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    corvalune::ParameterHandOver handOver;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    corvalune::ReverbEngine firstEngine;
    corvalune::ReverbEngine secondEngine;
    bool stereoInput = true;
    juce::String presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TidewellAudioProcessor)
};
