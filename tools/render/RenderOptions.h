#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What one run of corvalune-render asks for, parsed from its command line.
struct RenderOptions
{
    enum class Source
    {
        none,
        impulse,
        demo,
        file
    };

    std::vector<std::pair<int, double>> settings;   // parameter index, normalised value
    std::optional<double> sampleRate;
    int blockSize = 512;
    bool monoInput = false;
    std::optional<double> tailSeconds;
    Source source = Source::none;
    double impulseSeconds = 0.0;
    std::string inputPath;
    std::string outputPath;
    bool list = false;
    bool help = false;
};

// Either the options or a one-line error that names the offending argument.
struct ParsedOptions
{
    RenderOptions options;
    std::string error;
};

[[nodiscard]] ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments);

[[nodiscard]] const char* renderUsage();
