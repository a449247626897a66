// corvalune-render: renders audio offline through the plug-in's processor.

#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "RenderOptions.h"

#include "plugin/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;
constexpr double longestDefaultTail = 30.0;
constexpr double defaultRate = 48000.0;

int fail (int code, const std::string& message)
{
    std::cerr << "corvalune-render: " << message << "\n";
    return code;
}

void listParameters (TidewellAudioProcessor& processor, const RenderOptions& options)
{
    std::printf ("preset: %s\n", processor.getProgramName (0).toRawUTF8());
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        const float value = processor.getNormalisedValue (index);
        std::printf ("%2d  %-10s %-11s %.4f  %s\n", index, corvalune::parameterIds[index], corvalune::parameterNames[index],
                     (double) value, corvalune::valueToText (value, 32, index).toRawUTF8());
    }

    std::printf ("grid: chunks of %d samples (host blocks of at most %d)\n", (int) corvalune::chunkLength,
                 options.largestBlock());
}

// Shows a bar on stderr once a render has taken a second, and only on a terminal.
struct ProgressBar
{
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool enabled = isatty (STDERR_FILENO) != 0;
    bool shown = false;
    int lastPercent = -1;

    void update (double fraction)
    {
        if (! enabled || std::chrono::steady_clock::now() - started < std::chrono::seconds (1))
            return;

        const int percent = (int) (fraction * 100.0);
        if (percent == lastPercent)
            return;

        lastPercent = percent;
        shown = true;
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(), std::string ((size_t) (40 - filled), ' ').c_str(), percent);
    }

    ~ProgressBar()
    {
        if (shown)
            std::fprintf (stderr, "\n");
    }
};

struct Input
{
    juce::AudioBuffer<float> audio;
    double sampleRate = defaultRate;
    std::string error;
};

Input readInput (const RenderOptions& options)
{
    Input input;
    input.sampleRate = options.sampleRate.value_or (defaultRate);

    if (options.source == RenderOptions::Source::demo)
    {
        input.audio = makeDemoSignal (input.sampleRate);
        return input;
    }

    if (options.source == RenderOptions::Source::impulse)
    {
        input.audio.setSize (2, std::max (1, (int) (options.impulseSeconds * input.sampleRate)));
        input.audio.clear();
        input.audio.setSample (0, 0, 1.0f);
        input.audio.setSample (1, 0, 1.0f);
        return input;
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max() / 2 || reader->numChannels < 1)
    {
        input.error = "cannot read input file '" + options.inputPath + "'";
        return input;
    }

    const int channels = std::min (2, (int) reader->numChannels);
    input.audio.setSize (channels, (int) reader->lengthInSamples);
    reader->read (&input.audio, 0, (int) reader->lengthInSamples, 0, true, channels > 1);
    input.sampleRate = options.sampleRate.value_or (reader->sampleRate);
    return input;
}

bool writeOutput (const juce::AudioBuffer<float>& audio, double sampleRate, const std::string& path)
{
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (target.isDirectory())
        return false;

    // A failed or interrupted render never leaves a partial file behind.
    juce::TemporaryFile temporary (target);
    {
        std::unique_ptr<juce::FileOutputStream> stream (temporary.getFile().createOutputStream());
        if (stream == nullptr || stream->failedToOpen())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// The preset is loaded exactly as the plug-in loads one; a missing file, or
// one whose document does not restore the parameters, is an error.
std::string loadPreset (TidewellAudioProcessor& processor, const RenderOptions& options)
{
    if (options.presetName)
    {
        if (! processor.loadPreset (juce::String::fromUTF8 (options.presetName->c_str())))
            return "cannot load preset '" + *options.presetName + "' from " + corvalune::presetFolder().getFullPathName().toStdString();
    }
    else if (options.presetFile)
    {
        if (! processor.loadPresetFile (fileFromArgument (*options.presetFile)))
            return "cannot load preset file '" + *options.presetFile + "'";
    }

    return {};
}

std::string savePreset (TidewellAudioProcessor& processor, const RenderOptions& options)
{
    if (options.savePresetName && ! processor.savePreset (juce::String::fromUTF8 (options.savePresetName->c_str())))
        return "cannot save preset '" + *options.savePresetName + "' in " + corvalune::presetFolder().getFullPathName().toStdString();

    if (options.savePresetFile)
    {
        const auto file = fileFromArgument (*options.savePresetFile);
        processor.changeProgramName (0, file.getFileNameWithoutExtension());
        if (! processor.writePresetFile (file))
            return "cannot write preset file '" + *options.savePresetFile + "'";
    }

    return {};
}

int tailSamplesFor (const RenderOptions& options, const TidewellAudioProcessor& processor, double sampleRate)
{
    double seconds = 0.0;
    if (options.tailSeconds)
        seconds = *options.tailSeconds;
    else if (options.source != RenderOptions::Source::impulse)
        seconds = std::min (longestDefaultTail, processor.getTailLengthSeconds());

    return (int) std::ceil (seconds * sampleRate);
}

int run (const std::vector<std::string>& arguments)
{
    const auto parsed = parseRenderOptions (arguments);
    if (! parsed.error.empty())
        return fail (exitUsage, parsed.error);

    const RenderOptions& options = parsed.options;
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    auto processor = std::make_unique<TidewellAudioProcessor>();
    if (const auto error = loadPreset (*processor, options); ! error.empty())
        return fail (exitFailure, error);

    for (const auto& [index, value] : options.settings)
        processor->getParameters()[index]->setValueNotifyingHost ((float) value);

    if (const auto error = savePreset (*processor, options); ! error.empty())
        return fail (exitFailure, error);

    if (options.list)
    {
        listParameters (*processor, options);
        return 0;
    }

    if (! options.rendersAudio())
        return 0;

    Input input = readInput (options);
    if (! input.error.empty())
        return fail (exitFailure, input.error);

    ProgressBar progress;
    OfflineRenderer renderer;
    renderer.sampleRate = input.sampleRate;
    if (options.randomBlocks)
        renderer.blocks = BlockPattern::random (options.largestBlock(), options.randomSeed);
    else
        renderer.blocks = options.blockSizes.empty() ? BlockPattern::constant (options.largestBlock())
                                                     : BlockPattern::cycle (options.blockSizes);

    for (const auto& change : options.changes)
        renderer.changes.push_back ({ (int) std::llround (change.seconds * input.sampleRate), change.index, (float) change.value });

    renderer.monoInput = options.monoInput || input.audio.getNumChannels() == 1;
    renderer.onProgress = [&progress] (double fraction) { progress.update (fraction); };

    const auto output = renderer.render (*processor, input.audio, tailSamplesFor (options, *processor, input.sampleRate));

    if (! writeOutput (output, input.sampleRate, options.outputPath))
        return fail (exitFailure, "cannot write output file '" + options.outputPath + "'");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    return run (std::vector<std::string> (argv + 1, argv + argc));
}
