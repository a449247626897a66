/*
 * Turns the command-line words into RenderOptions. Parser walks the words with a cursor:
 * takeArgument consumes one word and any values it needs, each take helper checks its value, and
 * fail stores the message and returns false so a caller can return it directly. parseRenderOptions
 * stops at the first word that fails and, when all words pass, runs finish, which settles which
 * positional path is input or output and checks options against each other; the outcome, error
 * included, is left in result.
 */
#include "RenderOptions.h"

#include "plugin/ParameterTable.h"
#include "plugin/PresetLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The largest block size that --block and --blocks accept, 1048576 samples.
constexpr int largestBlock = 1 << 20;

// The longest time that --tail, --impulse and --change take.
constexpr double longestSeconds = 3600.0;

// Accepts a value only when strtod reads the whole text and the result is finite, so '12abc',
// empty text, 'inf' and 'nan' are refused, while strtod's exponent and hexadecimal forms such as
// '1e3' and '0x10' pass.
std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty())
        return std::nullopt;

    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    if (end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

struct Parser
{
    // Held by reference, so the vector must outlive the parser; next is the index of the next
    // unread word.
    const std::vector<std::string>& arguments;
    size_t next = 0;
    ParsedOptions result {};

    // Overwrites any earlier message, and returning false lets every check end with return fail
    // (...).
    bool fail (const std::string& message)
    {
        result.error = message;
        return false;
    }

    // Consumes the word after a flag as its value, even one that starts with '-'.
    bool takeValue (const std::string& flag, std::string& value)
    {
        if (next >= arguments.size())
            return fail (flag + " needs a value");
        value = arguments[next++];
        return true;
    }

    // Bounds are inclusive; the message prints them as whole numbers, e.g. "--rate: 'x' is not a
    // number in 1000..2000000".
    bool takeNumber (const std::string& flag, double lowest, double highest, double& value)
    {
        std::string text;
        if (! takeValue (flag, text))
            return false;

        const auto number = parseNumber (text);
        if (! number || *number < lowest || *number > highest)
            return fail (flag + ": '" + text + "' is not a number in " + std::to_string ((long long) lowest) + ".." + std::to_string ((long long) highest));

        value = *number;
        return true;
    }

    bool takeSetting()
    {
        std::string text;
        if (! takeValue ("--set", text))
            return false;

        // For 'ID=0.5' the id is the text before '='; with no '=', the whole text is taken as the
        // id and the first check fails whatever it finds.
        const auto equals = text.find ('=');
        const std::string id = text.substr (0, equals);
        const int index = corvalune::findParameterIndex (id);
        if (equals == std::string::npos || index < 0)
            return fail ("--set: unknown parameter '" + id + "' (see --list for the ids)");

        const auto value = parseNumber (text.substr (equals + 1));
        if (! value || *value < 0.0 || *value > 1.0)
            return fail ("--set: value of " + id + " must be a number in 0..1, not '" + text.substr (equals + 1) + "'");

        // Appended in command-line order; repeated ids are all kept.
        result.options.settings.emplace_back (index, *value);
        return true;
    }

    // SECONDS:ID=VALUE
    bool takeChange()
    {
        std::string text;
        if (! takeValue ("--change", text))
            return false;

        const auto colon = text.find (':');
        // The '=' is searched for only after the colon, so '1.5:ID=0.25' gives time 1.5, id 'ID'
        // and value 0.25.
        const auto equals = text.find ('=', colon == std::string::npos ? 0 : colon);
        const auto seconds = parseNumber (text.substr (0, colon));
        if (colon == std::string::npos || equals == std::string::npos || ! seconds)
            return fail ("--change: '" + text + "' is not SECONDS:ID=VALUE");
        if (*seconds < 0.0 || *seconds > longestSeconds)
            return fail ("--change: the time in '" + text + "' is not in 0.." + std::to_string ((int) longestSeconds) + " seconds");

        // equals lies after colon here, so the length equals - colon - 1 cannot underflow.
        const std::string id = text.substr (colon + 1, equals - colon - 1);
        const int index = corvalune::findParameterIndex (id);
        if (index < 0)
            return fail ("--change: unknown parameter '" + id + "' (see --list for the ids)");

        const auto value = parseNumber (text.substr (equals + 1));
        if (! value || *value < 0.0 || *value > 1.0)
            return fail ("--change: value of " + id + " must be a number in 0..1, not '" + text.substr (equals + 1) + "'");

        auto& changes = result.options.changes;
        const RenderOptions::Change change { *seconds, index, *value };
        // upper_bound keeps the list sorted by time and places a change after any earlier-given
        // one at the same time, so equal-time changes stay in command-line order.
        changes.insert (std::upper_bound (changes.begin(), changes.end(), change,
                                          [] (const auto& a, const auto& b) { return a.seconds < b.seconds; }),
                        change);
        return true;
    }

    // N,N,... or random[:SEED]
    bool takeBlocks()
    {
        std::string text;
        if (! takeValue ("--blocks", text))
            return false;

        auto& options = result.options;
        // Each --blocks replaces any pattern from an earlier one.
        options.blockSizes.clear();
        options.randomBlocks = false;

        // rfind at position 0 tests for the prefix 'random'.
        if (text.rfind ("random", 0) == 0)
        {
            options.randomBlocks = true;
            if (text == "random")
                return true;

            const auto seed = parseNumber (text.substr (text.find (':') + 1));
            // text[6] must be the colon, so 'randomly' is refused; the seed must be a whole number
            // that fits in uint32_t.
            if (text[6] != ':' || ! seed || *seed < 0.0 || *seed > 4294967295.0 || *seed != std::floor (*seed))
                return fail ("--blocks: '" + text + "' is not random or random:SEED");
            options.randomSeed = (uint32_t) *seed;
            return true;
        }

        // begin <= size lets a trailing comma produce an empty last item, which parseNumber
        // refuses; '512,0,64' gives 512, 0 and 64, and empty text fails on its one empty item, so
        // the list is never empty below.
        for (size_t begin = 0; begin <= text.size();)
        {
            // find returns npos for the last item, which is clamped to the text's end.
            const auto end = std::min (text.find (',', begin), text.size());
            const auto item = text.substr (begin, end - begin);
            const auto size = parseNumber (item);
            if (! size || *size < 0.0 || *size > (double) largestBlock || *size != std::floor (*size))
                return fail ("--blocks: '" + item + "' in '" + text + "' is not a block size in 0.." + std::to_string (largestBlock));
            options.blockSizes.push_back ((int) *size);
            begin = end + 1;
        }

        // An all-zero pattern is refused because a zero-size block does not advance
        // OfflineRenderer::render.
        if (*std::max_element (options.blockSizes.begin(), options.blockSizes.end()) == 0)
            return fail ("--blocks: at least one block size must be above 0");
        return true;
    }

    bool takePresetName (const std::string& flag, std::optional<std::string>& name)
    {
        std::string text;
        if (! takeValue (flag, text))
            return false;
        // The name is checked before the repeat, so a second, invalid name is reported as invalid,
        // not as a repeat.
        if (! corvalune::isValidPresetName (juce::String::fromUTF8 (text.c_str())))
            return fail (flag + ": '" + text + "' cannot be a preset name");
        if (name)
            return fail (flag + " may be given once");

        name = text;
        return true;
    }

    bool takePath (const std::string& flag, std::optional<std::string>& path)
    {
        std::string text;
        if (! takeValue (flag, text))
            return false;
        if (text.empty())
            return fail (flag + " needs a file name");
        if (path)
            return fail (flag + " may be given once");

        path = text;
        return true;
    }

    // The preset takes the file's name, so that name must be a usable one.
    bool checkPresetFileName (const std::string& flag, const std::string& path)
    {
        // A relative path is resolved against the working directory, and the name is the last part
        // without extension: 'out/Basic Reverb.xml' gives 'Basic Reverb'.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
        const auto name = file.getFileNameWithoutExtension();
        if (! corvalune::isValidPresetName (name))
            return fail (flag + ": '" + name.toStdString() + "' cannot be a preset name");
        return true;
    }

    bool setSource (RenderOptions::Source source)
    {
        // An input file is not a source at this point; it becomes Source::file only in finish, so
        // a file combined with --impulse or --demo is sorted out there.
        if (result.options.source != RenderOptions::Source::none)
            return fail ("only one of --impulse, --demo or an input file may be given");
        result.options.source = source;
        return true;
    }

    bool takeArgument()
    {
        auto& options = result.options;
        const std::string argument = arguments[next++];
        double number = 0.0;

        if (argument == "--help" || argument == "-h")
            return (options.help = true);
        if (argument == "--list")
            return (options.list = true);
        if (argument == "--mono-in")
            return (options.monoInput = true);
        if (argument == "--set")
            return takeSetting();
        if (argument == "--change")
            return takeChange();
        if (argument == "--blocks")
            return takeBlocks();
        if (argument == "--demo")
            return setSource (RenderOptions::Source::demo);
        if (argument == "--preset")
            return takePresetName (argument, options.presetName);
        if (argument == "--preset-file")
            return takePath (argument, options.presetFile);
        if (argument == "--save-preset")
            return takePresetName (argument, options.savePresetName);
        if (argument == "--write-demo")
            return takePath (argument, options.demoSignalPath);
        if (argument == "--save-preset-file")
            return takePath (argument, options.savePresetFile) && checkPresetFileName (argument, *options.savePresetFile);

        if (argument == "--rate")
        {
            if (! takeNumber (argument, 1000.0, 2000000.0, number))
                return false;
            options.sampleRate = number;
            return true;
        }

        if (argument == "--block")
        {
            // The range is checked first, then wholeness, so 2.5 fails with its own message.
            if (! takeNumber (argument, 1.0, (double) largestBlock, number))
                return false;
            if (number != std::floor (number))
                return fail ("--block: the block size must be a whole number");
            options.blockSize = (int) number;
            return true;
        }

        if (argument == "--tail")
        {
            if (! takeNumber (argument, 0.0, longestSeconds, number))
                return false;
            options.tailSeconds = number;
            return true;
        }

        if (argument == "--impulse")
        {
            // Both must pass before the time is kept, and a second source is refused even after
            // its number has been read.
            if (! takeNumber (argument, 0.0, longestSeconds, number) || ! setSource (RenderOptions::Source::impulse))
                return false;
            options.impulseSeconds = number;
            return true;
        }

        // Tested after every known option, so only unknown words starting with '-' fail; a lone
        // '-' falls through as a path.
        if (argument.size() > 1 && argument[0] == '-')
            return fail ("unknown option '" + argument + "'");

        // The first path goes to input only while no source is set and no output is known; after
        // --impulse or --demo it becomes the output instead.
        if (options.outputPath.empty() && options.inputPath.empty() && options.source == RenderOptions::Source::none)
        {
            options.inputPath = argument;
            return true;
        }

        if (options.outputPath.empty())
        {
            options.outputPath = argument;
            return true;
        }

        return fail ("unexpected argument '" + argument + "'");
    }

    // A lone path after --impulse or --demo is the output, not an input.
    // Saving a preset needs no audio at all.
    bool finish()
    {
        auto& options = result.options;

        // Cross-option checks come first, so they apply even with --help or --list.
        if (options.presetName && options.presetFile)
            return fail ("only one of --preset or --preset-file may be given");

        // Only a listed pattern is checked against --block: --block 256 --blocks 512,128 fails
        // here.
        if (! options.randomBlocks && ! options.blockSizes.empty() && options.blockSize
            && *std::max_element (options.blockSizes.begin(), options.blockSizes.end()) > *options.blockSize)
            return fail ("--blocks: a block is larger than --block, the largest the host promises");

        if (options.help || options.list)
            return true;

        // Any path word given with --write-demo lands in inputPath and is refused.
        if (options.demoSignalPath)
        {
            if (options.source != RenderOptions::Source::none || ! options.inputPath.empty())
                return fail ("--write-demo writes the demo signal alone: no --impulse, --demo or file may be given");
            return true;
        }

        // With a preset to save and no audio source, the render checks below are skipped.
        if (options.savesPreset() && options.source == RenderOptions::Source::none && options.inputPath.empty())
            return true;

        if (! options.inputPath.empty())
        {
            // Here the path came before --impulse or --demo: 'out.wav --demo' moves it to the
            // output, and 'in.wav --demo out.wav' is refused, naming out.wav.
            if (options.source != RenderOptions::Source::none)
            {
                if (! options.outputPath.empty())
                    return fail ("unexpected argument '" + options.outputPath + "'");
                options.outputPath = options.inputPath;
                options.inputPath.clear();
            }
            else
            {
                options.source = RenderOptions::Source::file;
            }
        }

        if (options.source == RenderOptions::Source::none)
            return fail ("nothing to render: give --impulse SECONDS, --demo or an input file");
        if (options.outputPath.empty())
            return fail ("no output file given");

        return true;
    }
};
} // namespace

// The size promised to the processor: --block when given, else the largest listed size (300 for
// --blocks 64,300), else 512, which random blocks also get without --block.
int RenderOptions::largestBlock() const noexcept
{
    if (blockSize)
        return *blockSize;
    if (! randomBlocks && ! blockSizes.empty())
        return *std::max_element (blockSizes.begin(), blockSizes.end());
    return 512;
}

ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments)
{
    Parser parser { arguments };

    // Stops at the first failing word, so finish never runs on a partly read line; its return
    // needs no check here because fail has already stored the error.
    while (parser.next < arguments.size())
        if (! parser.takeArgument())
            return parser.result;

    parser.finish();
    return parser.result;
}

const char* renderUsage()
{
    // A string literal, so the returned pointer stays valid for the whole program.
    return "usage: corvalune-render [PRESET] [--set ID=VALUE]... [--rate HZ] [--block N] [--blocks PATTERN]\n"
           "                        [--change SECONDS:ID=VALUE]... [--mono-in] [--tail SECONDS]\n"
           "                        (--impulse SECONDS | --demo | INPUT.wav) OUTPUT.wav\n"
           "       corvalune-render [PRESET] [--set ID=VALUE]... (--save-preset NAME | --save-preset-file PATH)\n"
           "       corvalune-render --list [PRESET] [--set ID=VALUE]...\n"
           "       corvalune-render [--rate HZ] --write-demo OUTPUT.wav\n"
           "\n"
           "  PRESET is --preset NAME (from the user's preset folder) or --preset-file PATH;\n"
           "  it is loaded before the --set options, as the plug-in loads a preset.\n"
           "\n"
           "  --set ID=VALUE   set a parameter (its normalised 0..1 value), in the order given\n"
           "  --save-preset NAME\n"
           "                   after the settings, save the state as a preset in the user's\n"
           "                   preset folder (replacing one of that name)\n"
           "  --save-preset-file PATH\n"
           "                   the same, to any file; the preset is named after the file\n"
           "                   (Basic Reverb.xml holds \"Basic Reverb\")\n"
           "  --rate HZ        render rate (default: the input's rate, 48000 otherwise)\n"
           "  --block N        host block size (default 512), the largest the processor is\n"
           "                   prepared for\n"
           "  --blocks N,N,... cycle through these host block sizes (0: an empty call)\n"
           "  --blocks random[:SEED]\n"
           "                   draw each block size from 1 to the --block size\n"
           "  --change SECONDS:ID=VALUE\n"
           "                   automation: set the parameter at that time of the render, the\n"
           "                   host block split there (repeatable)\n"
           "  --mono-in        one input channel, two output channels\n"
           "  --tail SECONDS   silence appended after the input (default: the reported tail,\n"
           "                   at most 30 s; none after --impulse)\n"
           "  --impulse S      a unit impulse followed by silence, S seconds in all\n"
           "  --demo           a built-in test signal of plucks, a chord and noise bursts\n"
           "  --write-demo PATH\n"
           "                   write that test signal itself (at --rate) and render nothing, so\n"
           "                   that builds on other platforms can render the same samples\n"
           "  --list           print the preset name and every parameter's index, id, name,\n"
           "                   value and text\n"
           "\n"
           "The processor starts as a new plug-in instance does: with the user's \"Basic Reverb\"\n"
           "preset when it is there, otherwise with the same values built in. For a new user, whose\n"
           "preset folder does not exist yet, the folder is made and the factory presets put in it.\n"
           "Exit codes: 2 for a bad command line (also a render longer than 2^28 samples, or a\n"
           "--change at or after its end), 1 for a missing or unreadable preset or input, or an\n"
           "output or preset that cannot be written.\n";
}
