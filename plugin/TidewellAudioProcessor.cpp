#include "TidewellAudioProcessor.h"

#include "engine/TailEstimate.h"

#include <limits>

namespace
{
constexpr int engineConstructionRate = 48000;
const char* const initialPresetName = "-----";
const char* const stateType = "Corvalune";
const char* const presetNameTag = "PresetName";

// Rates an engine can take: positive, finite and representable as int32.
bool isUsableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0 && rate < (double) std::numeric_limits<int32_t>::max();
}
} // namespace

TidewellAudioProcessor::TidewellAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, corvalune::createParameterLayout (*this)),
      firstEngine (engineConstructionRate, false),
      secondEngine (engineConstructionRate, true),
      presetName (initialPresetName)
{
    // Nothing runs on the audio thread yet, so the engines take the values
    // directly rather than through the hand-over.
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        const auto value = (double) getNormalisedValue (index);
        firstEngine.setParameter (index, value);
        secondEngine.setParameter (index, value);
    }
}

TidewellAudioProcessor::~TidewellAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

const juce::String TidewellAudioProcessor::getName() const
{
    return "Corvalune";
}

void TidewellAudioProcessor::prepareToPlay (double sampleRate, int)
{
    if (sampleRate != (double) firstEngine.getSampleRate() && isUsableSampleRate (sampleRate))
    {
        firstEngine.setSampleRate ((int32_t) sampleRate);
        secondEngine.setSampleRate ((int32_t) sampleRate);
    }

    stereoInput = getMainBusNumInputChannels() > 1;
}

void TidewellAudioProcessor::releaseResources()
{
}

void TidewellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    // Pieces of one engine chunk: pending parameter changes land at every chunk
    // boundary, and the routing always matches the first engine's mode.
    for (int start = 0; start < numSamples; start += corvalune::maxChunkSize)
        renderPiece (buffer, start, std::min (corvalune::maxChunkSize, numSamples - start));
}

void TidewellAudioProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    handOver.applyPending (firstEngine, secondEngine);

    float silence[corvalune::maxChunkSize] {};
    float spareOutput[corvalune::maxChunkSize];

    const bool twoChannels = buffer.getNumChannels() > 1;
    float* outL = buffer.getWritePointer (0, start);
    float* outR = twoChannels ? buffer.getWritePointer (1, start) : spareOutput;
    const float* inL = outL;
    const float* inR = (stereoInput && twoChannels) ? outR : outL;

    if (! firstEngine.isStereoMode())
    {
        firstEngine.process (inL, inR, outL, outR, n);
        return;
    }

    // A mono input feeds both sides, so keep the dry samples before the first
    // engine overwrites them in place.
    float monoInput[corvalune::maxChunkSize];
    if (inR == inL)
    {
        std::copy (inL, inL + n, monoInput);
        inR = monoInput;
    }

    firstEngine.process (inL, silence, outL, silence, n);
    secondEngine.process (silence, inR, silence, outR, n);
}

bool TidewellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();
    return outputs == 2 && (inputs == 1 || inputs == 2);
}

double TidewellAudioProcessor::getTailLengthSeconds() const
{
    float values[corvalune::numParameters];
    for (int index = 0; index < corvalune::numParameters; ++index)
        values[index] = getNormalisedValue (index);

    return corvalune::estimateTailSeconds (values, getSampleRate());
}

juce::AudioProcessorEditor* TidewellAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

const juce::String TidewellAudioProcessor::getProgramName (int)
{
    return presetName;
}

void TidewellAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    presetName = newName;
}

//==============================================================================
void TidewellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    auto* nameElement = new juce::XmlElement (presetNameTag);
    nameElement->addTextElement (getProgramName (0));
    xml->addChildElement (nameElement);
    copyXmlToBinary (*xml, destData);
}

void TidewellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));
    juce::String newName = presetName;

    if (xml != nullptr)
    {
        if (auto* nameElement = xml->getChildByName (presetNameTag))
        {
            newName = nameElement->getAllSubText();
            xml->removeChildElement (nameElement, true);
        }

        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }

    changeProgramName (0, newName);
    pushAllParametersToEngines();
    handOver.requestReset();
}

void TidewellAudioProcessor::pushAllParametersToEngines()
{
    for (int index = 0; index < corvalune::numParameters; ++index)
        handOver.pushParameter (index, (double) getNormalisedValue (index));
}

//==============================================================================
void TidewellAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    handOver.pushParameter (parameterIndex, (double) newValue);
}

float TidewellAudioProcessor::getNormalisedValue (int parameterIndex) const
{
    if (! juce::isPositiveAndBelow (parameterIndex, corvalune::numParameters))
        return 0.0f;

    if (auto* value = parameters.getRawParameterValue (corvalune::parameterIds[parameterIndex]))
        return value->load();

    return 0.0f;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TidewellAudioProcessor();
}
