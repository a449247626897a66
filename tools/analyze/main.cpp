/*
 * This is the command-line tool. main collects the arguments as UTF-8, run parses them into
 * Options, and then takes one of three paths. It either writes pink noise to a WAV file, or prints
 * a signal's loudness, or analyses an impulse response and prints its report, with optional
 * loudness of pink noise through it and an optional PNG plot. Paths are resolved against the
 * working directory. Usage errors exit with 2 and print the usage text on stderr; file errors exit
 * with 1; success returns 0.
 */
#include "DecayPlot.h"
#include "ImpulseAnalysis.h"
#include "Loudness.h"
#include "PinkNoise.h"
#include "ReportText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usage =
    "usage: corvalune-analyze IN.wav [--loudness] [--plot OUT.png] [--title TEXT]\n"
    "       corvalune-analyze --signal IN.wav\n"
    "       corvalune-analyze --pink-noise SECONDS [--rate HZ] OUT.wav\n"
    "\n"
    "  Prints the decay times of an impulse response (EDT, T20, T30 per octave band\n"
    "  and broadband), its first arrival, peak and RMS levels, the left/right\n"
    "  correlation of its tail, when its echo density reaches 0.9, and the spectral\n"
    "  flatness and strongest narrow peaks of its late tail (0.5 to 2 s).\n"
    "\n"
    "  --loudness       also the integrated loudness (LUFS, whole and last 3 s) and\n"
    "                   true peak of the tool's pink noise (-20 dBFS RMS, 10 s)\n"
    "                   through the response\n"
    "  --plot OUT.png   also draws the decay curves and a spectrogram into a PNG\n"
    "  --title TEXT     the picture's title (default: the input's file name)\n"
    "  --signal         IN.wav is a signal, e.g. the pink noise through a preset:\n"
    "                   prints its integrated loudness (whole and last 3 s) and true\n"
    "                   peak only\n"
    "  --pink-noise S   writes S seconds of the tool's pink noise as a mono WAV\n"
    "                   (32-bit float, --rate HZ, default 48000)\n";

struct Options
{
    juce::String inputPath, plotPath, title;
    bool loudness = false, signal = false, help = false;
    std::optional<double> pinkNoiseSeconds;
    double sampleRate = 48000.0;
    juce::String error;
};

// A positive number, or nothing.
std::optional<double> positiveNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Only digits, a point, exponent letters and signs pass, so text such as "nan" or "12s" is
    // rejected before conversion.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.eE+-"))
        return std::nullopt;
    const double value = trimmed.getDoubleValue();
    // Zero, negative and non-finite values all give nothing.
    return std::isfinite (value) && value > 0.0 ? std::optional<double> (value) : std::nullopt;
}

Options parseOptions (const juce::StringArray& arguments)
{
    Options options;

    // Parsing stops at the first error, so only one message is reported.
    for (int i = 0; i < arguments.size() && options.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        // Options that take a value are checked for one before their own branch. A trailing
        // "--plot" therefore fails with "needs a value" rather than reading past the end.
        const bool takesValue = argument == "--plot" || argument == "--title" || argument == "--pink-noise" || argument == "--rate";

        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (takesValue && i + 1 >= arguments.size())
            options.error = argument + " needs a value";
        else if (argument == "--loudness")
            options.loudness = true;
        else if (argument == "--signal")
            options.signal = true;
        else if (argument == "--pink-noise" || argument == "--rate")
        {
            const auto value = positiveNumber (arguments[++i]);
            // Bounds: --rate at most 1e6 Hz, --pink-noise at most 3600 s.
            const double most = argument == "--rate" ? 1.0e6 : 3600.0;
            if (! value || *value > most)
                options.error = argument + " needs a number above 0, at most " + juce::String (most, 0);
            else if (argument == "--rate")
                options.sampleRate = *value;
            else
                options.pinkNoiseSeconds = value;
        }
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

    // Combinations are checked only when parsing succeeded and no help was asked for. --pink-noise
    // excludes every option except --rate, and --signal excludes --loudness, --plot and --title.
    if (options.error.isEmpty() && ! options.help)
    {
        const bool analysing = options.loudness || options.plotPath.isNotEmpty() || options.title.isNotEmpty();
        if (options.inputPath.isEmpty())
            options.error = options.pinkNoiseSeconds ? "no output file given" : "no input file given";
        else if (options.pinkNoiseSeconds && (options.signal || analysing))
            options.error = "--pink-noise writes a file and takes no other option than --rate";
        else if (options.signal && analysing)
            options.error = "--signal takes no other option";
    }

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

    // Files with no channels, no sample rate, or more samples than an int can index are rejected,
    // since the buffer is sized with int.
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // A failed read counts the same as an unreadable file.
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return std::nullopt;

    return audio;
}

int fail (int code, const juce::String& message)
{
    std::cerr << "corvalune-analyze: " << message << "\n";
    // Only usage errors also print the usage text; file errors print just the message.
    if (code == exitUsage)
        std::cerr << usage;
    return code;
}

bool writePinkNoise (const juce::File& file, double seconds, double sampleRate)
{
    const auto noise = PinkNoise::make ((int) std::lround (seconds * sampleRate));
    if (file.isDirectory())
        return false;

    // The noise is written to a temporary file beside the target and replaces the target only at
    // the end, so a failed write does not replace an existing file.
    juce::TemporaryFile temporary (file);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        if (stream == nullptr)
            return false;

        // This asks for a mono WAV at 32 bits with no metadata, which for a float writer means
        // 32-bit float.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));
        if (writer == nullptr)
            return false;
        // Once created, the writer owns the stream, so the unique_ptr lets go only then. If
        // creation fails, the unique_ptr still deletes the stream.
        stream.release();

        const float* channels[] = { noise.data() };
        if (! writer->writeFromFloatArrays (channels, 1, (int) noise.size()))
            return false;
    }
    // The writer is destroyed at the end of the block above, which finishes the file before it
    // replaces the target.
    return temporary.overwriteTargetFileWithTemporary();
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

    // One path serves as the output for --pink-noise and as the input for everything else.
    const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);

    if (options.pinkNoiseSeconds)
        return writePinkNoise (input, *options.pinkNoiseSeconds, options.sampleRate)
                   ? 0
                   : fail (exitFailure, "cannot write audio file '" + options.inputPath + "'");

    const auto audio = readAudio (input);
    if (! audio)
        return fail (exitFailure, "cannot read audio file '" + options.inputPath + "'");

    if (options.signal)
    {
        // Passing false marks the loudness as measured on the signal itself, so loudnessLines adds
        // no note about the test signal.
        std::cout << ReportText::loudnessLines (Loudness::measure (audio->samples, audio->sampleRate, false));
        return 0;
    }

    auto report = ImpulseAnalysis::analyse (audio->samples, audio->sampleRate);
    // The pink noise runs through the response for the default 10 s. Passing true makes
    // loudnessLines add its note on the source.
    if (options.loudness)
        report.loudness = Loudness::measure (PinkNoise::throughResponse (audio->samples, audio->sampleRate),
                                             audio->sampleRate, true);
    // The text report goes to stdout before any plot is drawn, so a failed picture still leaves
    // the report, while the tool exits with 1.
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
    // This is held for the whole of run, so JUCE is initialised before any report or picture is
    // made and shut down afterwards.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return run (arguments);
}
