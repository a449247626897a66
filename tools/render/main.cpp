// corvalune-render: renders audio offline through the plug-in's processor.

#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "RenderOptions.h"

#include "plugin/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace
{
// Bad arguments and renders too long to hold in memory exit with 2; unreadable input, preset
// errors and failed writes exit with 1.
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;
// Upper bound, in seconds, on the tail taken from the processor when --tail is not given.
constexpr double longestDefaultTail = 30.0;
constexpr double defaultRate = 48000.0;

// The whole render is held in memory, input and output: at most 2 GiB each.
constexpr juce::int64 longestRender = juce::int64 (1) << 28;

// Returns the code so that a caller can write "return fail (...)" in one step.
int fail (int code, const std::string& message)
{
    std::cerr << "corvalune-render: " << message << "\n";
    return code;
}

void listParameters (TidewellAudioProcessor& processor, const RenderOptions& options)
{
    // Prints every parameter's index, id, name, normalised value and display text, then the chunk
    // and block sizes.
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
    // Timing starts when the bar is constructed, so it is created just before the render starts.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool enabled = isatty (STDERR_FILENO) != 0;
    bool shown = false;
    int lastPercent = -1;

    void update (double fraction)
    {
        // Short renders and output that is not a terminal never draw anything.
        if (! enabled || std::chrono::steady_clock::now() - started < std::chrono::seconds (1))
            return;

        // Redraws only when the whole percent changes. For example, 0.503 gives 50 and then 20 of
        // the 40 cells are filled.
        const int percent = (int) (fraction * 100.0);
        if (percent == lastPercent)
            return;

        lastPercent = percent;
        shown = true;
        const int filled = percent * 40 / 100;
        // The leading carriage return overwrites the previous bar on the same line.
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(), std::string ((size_t) (40 - filled), ' ').c_str(), percent);
    }

    ~ProgressBar()
    {
        // Ends the bar's line so that later output starts on a fresh line.
        if (shown)
            std::fprintf (stderr, "\n");
    }
};

struct Input
{
    juce::AudioBuffer<float> audio;
    double sampleRate = defaultRate;
    std::string error;
    // exitUsage when the length is refused, exitFailure when the file cannot be read.
    int exitCode = 0; // with the error
};

// A number as a person writes it: 3000, 0.25.
std::string number (double value)
{
    std::ostringstream text;
    // Twelve significant digits, so 0.1 prints as 0.1 rather than with binary noise.
    text.precision (12);
    text << value;
    return text.str();
}

std::string tooLong (const std::string& what, juce::int64 samples)
{
    return what + ": " + std::to_string (samples) + " samples, more than the longest render ("
           + std::to_string (longestRender) + ")";
}

Input readInput (const RenderOptions& options)
{
    Input input;
    // An explicit --rate wins. A file's own rate is applied further down, only when no --rate is
    // given.
    input.sampleRate = options.sampleRate.value_or (defaultRate);

    if (options.source == RenderOptions::Source::demo)
    {
        input.audio = makeDemoSignal (input.sampleRate);
        return input;
    }

    if (options.source == RenderOptions::Source::impulse)
    {
        // Truncated, but never below one sample: --impulse 0.5 at 48000 Hz gives 24000 samples,
        // and --impulse 0 gives 1.
        const auto length = std::max (juce::int64 (1), (juce::int64) (options.impulseSeconds * input.sampleRate));
        if (length > longestRender)
        {
            input.error = tooLong ("--impulse " + number (options.impulseSeconds) + " s at "
                                       + number (input.sampleRate) + " Hz",
                                   length);
            input.exitCode = exitUsage;
            return input;
        }

        // Both channels hold a single 1.0 at sample 0 and silence after it.
        input.audio.setSize (2, (int) length);
        input.audio.clear();
        input.audio.setSample (0, 0, 1.0f);
        input.audio.setSample (1, 0, 1.0f);
        return input;
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The existence check comes first, so a missing path yields no reader rather than a reader
    // call on it.
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

    if (reader == nullptr || reader->numChannels < 1)
    {
        input.error = "cannot read input file '" + options.inputPath + "'";
        input.exitCode = exitFailure;
        return input;
    }

    // Checked before allocating, which also keeps the later int casts of the length in range.
    if (reader->lengthInSamples > longestRender)
    {
        input.error = tooLong ("input file '" + options.inputPath + "'", reader->lengthInSamples);
        input.exitCode = exitUsage;
        return input;
    }

    // Mono files stay one channel; files with more than two channels keep only the first two.
    const int channels = std::min (2, (int) reader->numChannels);
    input.audio.setSize (channels, (int) reader->lengthInSamples);
    // The right channel is read only when there are two, and the left channel is always read.
    reader->read (&input.audio, 0, (int) reader->lengthInSamples, 0, true, channels > 1);
    // No resampling is done. A given --rate only changes the rate the samples are played and
    // written at.
    input.sampleRate = options.sampleRate.value_or (reader->sampleRate);
    return input;
}

bool writeOutput (const juce::AudioBuffer<float>& audio, double sampleRate, const std::string& path)
{
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // A directory cannot be replaced by a file, so this fails early.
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

        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    // The target is replaced only after the writer has been destroyed at the end of the block
    // above, which flushes the file.
    return temporary.overwriteTargetFileWithTemporary();
}

juce::File fileFromArgument (const std::string& path)
{
    // Relative paths resolve against the working directory, and the bytes are taken as UTF-8.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// The preset is loaded exactly as the plug-in loads one; a missing file, or
// one whose document does not restore the parameters, is an error.
std::string loadPreset (TidewellAudioProcessor& processor, const RenderOptions& options)
{
    // When both a preset name and a preset file are given, only the name is loaded.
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
    // Both a named preset and a preset file can be saved in the same run.
    if (options.savePresetName && ! processor.savePreset (juce::String::fromUTF8 (options.savePresetName->c_str())))
        return "cannot save preset '" + *options.savePresetName + "' in " + corvalune::presetFolder().getFullPathName().toStdString();

    if (options.savePresetFile)
    {
        const auto file = fileFromArgument (*options.savePresetFile);
        // The written preset takes the file's stem as its program name. For example,
        // "out/Hall.xml" is named "Hall".
        processor.changeProgramName (0, file.getFileNameWithoutExtension());
        if (! processor.writePresetFile (file))
            return "cannot write preset file '" + *options.savePresetFile + "'";
    }

    return {};
}

juce::int64 tailSamplesFor (const RenderOptions& options, const TidewellAudioProcessor& processor, double sampleRate)
{
    // An impulse with no --tail gets no tail at all, because its length from --impulse is the
    // whole render.
    double seconds = 0.0;
    if (options.tailSeconds)
        seconds = *options.tailSeconds;
    else if (options.source != RenderOptions::Source::impulse)
        seconds = std::min (longestDefaultTail, processor.getTailLengthSeconds());

    // Rounded up. For example, 2.5 s at 44100 Hz gives 110250 samples.
    return (juce::int64) std::ceil (seconds * sampleRate);
}

// The render's length, input and tail, or an error when it is too long to hold.
std::string checkLength (juce::int64 inputSamples, juce::int64 tailSamples, double sampleRate)
{
    // For example, at 48000 Hz a 2^28-sample limit is about 93 minutes of input plus tail.
    if (inputSamples + tailSamples <= longestRender)
        return {};

    return tooLong ("the input and " + number ((double) tailSamples / sampleRate) + " s of tail at "
                        + number (sampleRate) + " Hz",
                    inputSamples + tailSamples);
}

// The automation as sample positions. A change at or after the render's end
// would never be heard: it is refused.
std::string automationFor (const RenderOptions& options, double sampleRate, juce::int64 total, OfflineRenderer& renderer)
{
    for (const auto& change : options.changes)
    {
        // Rounded to the nearest sample. If total is 96000 at 48000 Hz, a change at 2.0 s lands on
        // 96000 and is refused, while 1.99999 s lands on 95999 and is kept.
        const auto sample = std::llround (change.seconds * sampleRate);
        if (sample >= total)
            return "--change at " + number (change.seconds) + " s is not before the render's end at "
                   + number ((double) total / sampleRate) + " s";

        // The int cast cannot overflow, because the sample is below total, which checkLength has
        // already limited.
        renderer.changes.push_back ({ (int) sample, change.index, (float) change.value });
    }

    return {};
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

    // Writes the demo signal and exits before any processor is created.
    if (options.demoSignalPath)
    {
        const auto rate = options.sampleRate.value_or (defaultRate);
        if (! writeOutput (makeDemoSignal (rate), rate, *options.demoSignalPath))
            return fail (exitFailure, "cannot write output file '" + *options.demoSignalPath + "'");
        return 0;
    }

    auto processor = std::make_unique<TidewellAudioProcessor>();
    if (const auto error = loadPreset (*processor, options); ! error.empty())
        return fail (exitFailure, error);

    // Settings are applied after the preset, so they override it. Saving comes after them, so a
    // saved preset includes them.
    for (const auto& [index, value] : options.settings)
        processor->getParameters()[index]->setValueNotifyingHost ((float) value);

    if (const auto error = savePreset (*processor, options); ! error.empty())
        return fail (exitFailure, error);

    // Listing comes after loading, setting and saving, so it shows the final values.
    if (options.list)
    {
        listParameters (*processor, options);
        return 0;
    }

    // A run that only loads, sets or saves a preset ends here.
    if (! options.rendersAudio())
        return 0;

    Input input = readInput (options);
    if (! input.error.empty())
        return fail (input.exitCode, input.error);

    const auto tailSamples = tailSamplesFor (options, *processor, input.sampleRate);
    if (const auto error = checkLength (input.audio.getNumSamples(), tailSamples, input.sampleRate); ! error.empty())
        return fail (exitUsage, error);

    OfflineRenderer renderer;
    // The render length checked here is input plus tail, the same total that checkLength accepted.
    if (const auto error = automationFor (options, input.sampleRate, input.audio.getNumSamples() + tailSamples, renderer); ! error.empty())
        return fail (exitUsage, error);

    ProgressBar progress;
    renderer.sampleRate = input.sampleRate;
    renderer.largestBlock = options.largestBlock();
    // Random blocks take precedence over --blocks. With neither, every host block is the largest
    // size.
    if (options.randomBlocks)
        renderer.blocks = BlockPattern::random (options.largestBlock(), options.randomSeed);
    else
        renderer.blocks = options.blockSizes.empty() ? BlockPattern::constant (options.largestBlock())
                                                     : BlockPattern::cycle (options.blockSizes);

    // A one-channel file is always treated as mono input, even without --mono.
    renderer.monoInput = options.monoInput || input.audio.getNumChannels() == 1;
    // Captures the bar by reference. This is sound because progress lives until the end of run,
    // after render returns.
    renderer.onProgress = [&progress] (double fraction) { progress.update (fraction); };

    // The int cast is in range because checkLength limited the tail.
    const auto output = renderer.render (*processor, input.audio, (int) tailSamples);

    if (! writeOutput (output, input.sampleRate, options.outputPath))
        return fail (exitFailure, "cannot write output file '" + options.outputPath + "'");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The framework is initialised for the whole run, and the program name is dropped from the
    // arguments.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (std::vector<std::string> (argv + 1, argv + argc));
}
