#include "TidewellAudioProcessor.h"

#include "PresetLibrary.h"
#include "StateDocument.h"
#include "UserSettings.h"
#include "editor/TidewellAudioProcessorEditor.h"
#include "engine/TailEstimate.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace
{
constexpr int engineConstructionRate = 48000;
const char* const initialPresetName = "-----";
const char* const stateType = "Corvalune";
const char* const presetNameTag = "PresetName";
const char* const startupPresetName = "Basic Reverb";

// The text of the first "PresetName" element, if any. Every such element
// leaves the document, so a stale one cannot come back as the name after the
// next save and restore.
std::optional<juce::String> takePresetName (juce::XmlElement& document)
{
    std::optional<juce::String> name;

    for (auto* child = document.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        if (child->getTagName().equalsIgnoreCase (presetNameTag))
        {
            if (! name)
                name = child->getAllSubText();
            document.removeChildElement (child, true);
        }

        child = next;
    }

    return name;
}

// A value the framework would read as NaN would reach the host and the
// engines as NaN, and one with a huge exponent overflows the framework's
// reader; such a parameter keeps its current value instead.
void replaceUnreadableValues (juce::XmlElement& document, const TidewellAudioProcessor& processor)
{
    for (auto* child : document.getChildIterator())
    {
        const int index = corvalune::findParameterIndex (child->getStringAttribute ("id").toStdString());
        if (index < 0)
            continue;

        const auto& value = child->getStringAttribute ("value");
        if (! corvalune::hasReadableNumbers (value, std::numeric_limits<int>::max()) || std::isnan (value.getDoubleValue()))
            child->setAttribute ("value", (double) processor.getNormalisedValue (index));
    }
}

// The value tree reads the first of two attributes of one name but writes the
// last, so a restore and the save after it would disagree: only the first is
// kept. A "base64:" name stands for the plain name in the tree.
void removeRepeatedAttributes (juce::XmlElement& document)
{
    std::vector<juce::XmlElement*> pending { &document };

    while (! pending.empty())
    {
        auto& element = *pending.back();
        pending.pop_back();

        const int numAttributes = element.getNumAttributes();
        std::set<juce::String> seen;
        juce::StringArray names, values;

        for (int i = 0; i < numAttributes; ++i)
        {
            const auto& name = element.getAttributeName (i);
            if (! seen.insert (name.startsWith ("base64:") ? name.substring (7) : name).second)
                continue;

            names.add (name);
            values.add (element.getAttributeValue (i));
        }

        if (names.size() < numAttributes)
        {
            element.removeAllAttributes();
            for (int i = 0; i < names.size(); ++i)
                element.setAttribute (juce::Identifier (names[i]), values[i]);
        }

        for (auto* child : element.getChildIterator())
            pending.push_back (child);
    }
}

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

    corvalune::UserSettings::load();
    loadPreset (startupPresetName);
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

// Hosts ask for this when they stop processing and before an offline render:
// a bounce must hold only what was bounced. The reverb memory is cleared as a
// state restore clears it, on the audio thread at the start of its next block.
void TidewellAudioProcessor::reset()
{
    handOver.requestReset();
}

void TidewellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    // The block is cut at the engines' grid points, where the hand-over lands
    // what is pending; the routing always matches the first engine's mode.
    handOver.beginBlock (firstEngine, secondEngine);

    for (int start = 0; start < numSamples;)
    {
        handOver.beforePart (firstEngine, secondEngine);
        const int n = std::min (numSamples - start, (int) firstEngine.samplesToGridPoint());
        renderPart (buffer, start, n);
        start += n;
    }
}

void TidewellAudioProcessor::renderPart (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    float spareOutput[corvalune::chunkLength];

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

    // Both engines read their input (the same one for a mono input) before
    // either side is written.
    corvalune::ReverbEngine::processStereo (firstEngine, secondEngine, inL, inR, outL, outR, n);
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
    return new TidewellAudioProcessorEditor (*this);
}

const juce::String TidewellAudioProcessor::getProgramName (int)
{
    return presetName;
}

void TidewellAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    presetName = newName;

    // A host may restore a state on a thread of its own; the open editor is
    // only ever touched on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void TidewellAudioProcessor::handleAsyncUpdate()
{
    if (auto* editor = dynamic_cast<TidewellAudioProcessorEditor*> (getActiveEditor()))
        editor->updatePresetLabel();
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
    restoreState (corvalune::parseStateBlock (data, sizeInBytes));
}

bool TidewellAudioProcessor::isOwnState (const juce::XmlElement& document) const
{
    return document.getTagName().equalsIgnoreCase (parameters.state.getType().toString());
}

// A block without a document, or a document without a name, keeps the
// current name. The values go to the audio thread through the hand-over,
// followed by the reset that silences the old tail.
bool TidewellAudioProcessor::restoreState (std::unique_ptr<juce::XmlElement> document)
{
    auto newName = presetName;
    bool restored = false;

    if (document != nullptr)
    {
        if (auto name = takePresetName (*document))
            newName = *name;

        if (isOwnState (*document))
        {
            removeRepeatedAttributes (*document);
            replaceUnreadableValues (*document, *this);
            document->setTagName (parameters.state.getType().toString()); // the root matched ignoring case; keep ours
            parameters.replaceState (juce::ValueTree::fromXml (*document));
            restored = true;
        }
    }

    changeProgramName (0, newName);
    pushAllParametersToEngines();
    handOver.requestFadedReset();
    return restored;
}

void TidewellAudioProcessor::pushAllParametersToEngines()
{
    for (int index = 0; index < corvalune::numParameters; ++index)
        handOver.pushParameter (index, (double) getNormalisedValue (index));
}

//==============================================================================
bool TidewellAudioProcessor::loadPreset (const juce::String& name)
{
    if (const auto file = corvalune::presetFileFor (name))
        return loadPresetFile (*file);

    return false;
}

// A preset file is read as the state block around its text. A document of
// another kind is no preset: its name is not taken when its values are not.
std::unique_ptr<juce::XmlElement> TidewellAudioProcessor::presetDocumentIn (const juce::MemoryBlock& content) const
{
    const auto block = corvalune::wrapStateText (content.getData(), content.getSize());
    auto document = corvalune::parseStateBlock (block.getData(), (int) block.getSize());

    if (document != nullptr && ! isOwnState (*document))
        return {};

    return document;
}

bool TidewellAudioProcessor::loadPresetFile (const juce::File& file)
{
    const auto content = corvalune::readSmallFile (file);
    if (! content)
        return false;

    return restoreState (presetDocumentIn (*content));
}

bool TidewellAudioProcessor::savePreset (const juce::String& name)
{
    const auto file = corvalune::presetFileFor (name);
    if (! file)
        return false;

    changeProgramName (0, name);
    corvalune::ensureUserFolders();
    const bool written = writePresetFile (*file);
    changeProgramName (0, name);
    return written;
}

bool TidewellAudioProcessor::writePresetFile (const juce::File& file)
{
    juce::MemoryBlock block;
    getStateInformation (block);
    const auto text = corvalune::stateTextOf (block);
    return text.getSize() > 0 && corvalune::replaceFileContent (file, text.getData(), text.getSize());
}

void TidewellAudioProcessor::deleteCurrentPreset()
{
    const auto file = corvalune::presetFileFor (presetName);
    if (! file || ! corvalune::isPlainFile (*file) || ! file->deleteFile())
        return;

    loadPreset (corvalune::listPresets()[0]);
}

void TidewellAudioProcessor::nextPreset()
{
    stepThroughPresets (1);
}

void TidewellAudioProcessor::previousPreset()
{
    stepThroughPresets (-1);
}

// From the name after (or before) the current one, wrapping round, the first
// preset that reads is loaded: one broken file must not stop the browsing.
// When the current name is not listed the walk starts at the first entry.
// When no file reads, nothing changes.
void TidewellAudioProcessor::stepThroughPresets (int direction)
{
    const auto names = corvalune::listPresets();
    const int count = names.size();
    const int current = names.indexOf (presetName);
    const int start = current < 0 ? 0 : current + direction;

    for (int tried = 0; tried < count; ++tried)
    {
        const int index = ((start + direction * tried) % count + count) % count;
        const auto file = corvalune::presetFileFor (names[index]);
        const auto content = file ? corvalune::readSmallFile (*file) : std::nullopt;

        if (auto document = content ? presetDocumentIn (*content) : nullptr)
        {
            restoreState (std::move (document));
            return;
        }
    }
}

//==============================================================================
// The engines run the value the parameter holds, snapped to its steps, not
// the raw value a host sent: that is the value the host saves and restores,
// so a reopened project plays what was heard.
void TidewellAudioProcessor::parameterValueChanged (int parameterIndex, float)
{
    const auto& all = getParameters();
    if (juce::isPositiveAndBelow (parameterIndex, all.size()))
        handOver.pushParameter (parameterIndex, (double) all[parameterIndex]->getValue());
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
