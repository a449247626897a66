#include "DecayPlot.h"
#include "ImpulseAnalysis.h"
#include "ReportText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <limits>
#include <optional>

namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usage =
    "usage: corvalune-analyze IN.wav [--plot OUT.png] [--title TEXT]\n"
    "\n"
    "  Prints the decay times of an impulse response (EDT, T20, T30 per octave band\n"
    "  and broadband), its first arrival, peak and RMS levels and the left/right\n"
    "  correlation of its tail.\n"
    "\n"
    "  --plot OUT.png   also draws the decay curves and a spectrogram into a PNG\n"
    "  --title TEXT     the picture's title (default: the input's file name)\n";

struct Options
{
    juce::String inputPath, plotPath, title;
    bool help = false;
    juce::String error;
};

Options parseOptions (const juce::StringArray& arguments)
{
    Options options;

    for (int i = 0; i < arguments.size() && options.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        const bool takesValue = argument == "--plot" || argument == "--title";

        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (takesValue && i + 1 >= arguments.size())
            options.error = argument + " needs a value";
        else if (argument == "--plot")
            options.plotPath = arguments[++i];
        else if (argument == "--title")
            options.title = arguments[++i];
        else if (argument.startsWith ("-") && argument.length() > 1)
            options.error = "unknown option '" + argument + "'";
        else if (options.inputPath.isEmpty())
            options.inputPath = argument;
        else
            options.error = "unexpected argument '" + argument + "'";
    }

    if (options.error.isEmpty() && ! options.help && options.inputPath.isEmpty())
        options.error = "no input file given";

    return options;
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

std::optional<Audio> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return std::nullopt;

    return audio;
}

int fail (int code, const juce::String& message)
{
    std::cerr << "corvalune-analyze: " << message << "\n";
    if (code == exitUsage)
        std::cerr << usage;
    return code;
}

int run (const juce::StringArray& arguments)
{
    const auto options = parseOptions (arguments);
    if (options.error.isNotEmpty())
        return fail (exitUsage, options.error);

    if (options.help)
    {
        std::cout << usage;
        return 0;
    }

    const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
    const auto audio = readAudio (input);
    if (! audio)
        return fail (exitFailure, "cannot read audio file '" + options.inputPath + "'");

    const auto report = ImpulseAnalysis::analyse (audio->samples, audio->sampleRate);
    std::cout << ReportText::format (report, input.getFileName());

    if (options.plotPath.isEmpty())
        return 0;

    const auto title = options.title.isNotEmpty() ? options.title : input.getFileNameWithoutExtension();
    const auto image = DecayPlot::draw (report, audio->samples, title);
    if (! DecayPlot::writePng (image, juce::File::getCurrentWorkingDirectory().getChildFile (options.plotPath)))
        return fail (exitFailure, "cannot write picture '" + options.plotPath + "'");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return run (arguments);
}
