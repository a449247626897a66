#pragma once

#include "Parameters.h"
#include "engine/ParameterHandOver.h"
#include "engine/ReverbEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in instance the host talks to: owns the parameters and the two
// reverb engines, routes every audio block through them, and keeps the name of
// the current preset as its single program.
class TidewellAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener
{
public:
    TidewellAudioProcessor();
    ~TidewellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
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
    [[nodiscard]] float getNormalisedValue (int parameterIndex) const;

    // Whether the last prepared layout had more than one input channel.
    [[nodiscard]] bool hasStereoInput() const noexcept { return stereoInput; }

    // The engines, for tests and the render tool; the audio thread owns them.
    [[nodiscard]] const corvalune::ReverbEngine& getFirstEngine() const noexcept { return firstEngine; }
    [[nodiscard]] const corvalune::ReverbEngine& getSecondEngine() const noexcept { return secondEngine; }

private:
    void pushAllParametersToEngines();
    void renderPiece (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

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
