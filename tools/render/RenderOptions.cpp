#include "RenderOptions.h"

#include "plugin/ParameterTable.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int largestBlock = 1 << 20;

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
    const std::vector<std::string>& arguments;
    size_t next = 0;
    ParsedOptions result {};

    bool fail (const std::string& message)
    {
        result.error = message;
        return false;
    }

    bool takeValue (const std::string& flag, std::string& value)
    {
        if (next >= arguments.size())
            return fail (flag + " needs a value");
        value = arguments[next++];
        return true;
    }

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

        const auto equals = text.find ('=');
        const std::string id = text.substr (0, equals);
        const int index = corvalune::findParameterIndex (id);
        if (equals == std::string::npos || index < 0)
            return fail ("--set: unknown parameter '" + id + "' (see --list for the ids)");

        const auto value = parseNumber (text.substr (equals + 1));
        if (! value || *value < 0.0 || *value > 1.0)
            return fail ("--set: value of " + id + " must be a number in 0..1, not '" + text.substr (equals + 1) + "'");

        result.options.settings.emplace_back (index, *value);
        return true;
    }

    bool setSource (RenderOptions::Source source)
    {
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
        if (argument == "--demo")
            return setSource (RenderOptions::Source::demo);

        if (argument == "--rate")
        {
            if (! takeNumber (argument, 1000.0, 2000000.0, number))
                return false;
            options.sampleRate = number;
            return true;
        }

        if (argument == "--block")
        {
            if (! takeNumber (argument, 1.0, (double) largestBlock, number))
                return false;
            if (number != std::floor (number))
                return fail ("--block: the block size must be a whole number");
            options.blockSize = (int) number;
            return true;
        }

        if (argument == "--tail")
        {
            if (! takeNumber (argument, 0.0, 3600.0, number))
                return false;
            options.tailSeconds = number;
            return true;
        }

        if (argument == "--impulse")
        {
            if (! takeNumber (argument, 0.0, 3600.0, number) || ! setSource (RenderOptions::Source::impulse))
                return false;
            options.impulseSeconds = number;
            return true;
        }

        if (argument.size() > 1 && argument[0] == '-')
            return fail ("unknown option '" + argument + "'");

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
    bool finish()
    {
        auto& options = result.options;

        if (options.help || options.list)
            return true;

        if (! options.inputPath.empty())
        {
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

ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments)
{
    Parser parser { arguments };

    while (parser.next < arguments.size())
        if (! parser.takeArgument())
            return parser.result;

    parser.finish();
    return parser.result;
}

const char* renderUsage()
{
    return "usage: corvalune-render [--set ID=VALUE]... [--rate HZ] [--block N] [--mono-in] [--tail SECONDS]\n"
           "                        (--impulse SECONDS | --demo | INPUT.wav) OUTPUT.wav\n"
           "       corvalune-render --list [--set ID=VALUE]...\n"
           "\n"
           "  --set ID=VALUE   set a parameter (its normalised 0..1 value), in the order given\n"
           "  --rate HZ        render rate (default: the input's rate, 48000 otherwise)\n"
           "  --block N        host block size (default 512)\n"
           "  --mono-in        one input channel, two output channels\n"
           "  --tail SECONDS   silence appended after the input (default: the reported tail,\n"
           "                   at most 30 s; none after --impulse)\n"
           "  --impulse S      a unit impulse followed by silence, S seconds in all\n"
           "  --demo           a built-in test signal of plucks, a chord and noise bursts\n"
           "  --list           print every parameter's index, id, name, value and text\n";
}
