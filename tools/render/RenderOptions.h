#pragma once

#include <cstdint>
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

    std::optional<std::string> presetName; // loaded before the settings
    std::optional<std::string> presetFile;
    std::vector<std::pair<int, double>> settings; // parameter index, normalised value
    std::optional<std::string> savePresetName;    // written after the settings
    std::optional<std::string> savePresetFile;
    std::optional<std::string> demoSignalPath; // --write-demo: the demo signal itself, nothing rendered
    struct Change
    {
        double seconds;
        int index;
        double value; // normalised
    };

    std::optional<double> sampleRate;
    std::optional<int> blockSize; // the largest host block, which the processor is prepared with
    std::vector<int> blockSizes;  // --blocks N,N,...: cycled through
    bool randomBlocks = false;    // --blocks random[:SEED]
    uint32_t randomSeed = 1;
    std::vector<Change> changes; // --change, in time order
    bool monoInput = false;
    std::optional<double> tailSeconds;
    Source source = Source::none;
    double impulseSeconds = 0.0;
    std::string inputPath;
    std::string outputPath;
    bool list = false;
    bool help = false;

    // The largest block the host sends: --block, else the largest listed in
    // --blocks, else 512.
    [[nodiscard]] int largestBlock() const noexcept;

    [[nodiscard]] bool savesPreset() const noexcept { return savePresetName || savePresetFile; }
    [[nodiscard]] bool rendersAudio() const noexcept { return source != Source::none; }
};

// Either the options or a one-line error that names the offending argument.
struct ParsedOptions
{
    RenderOptions options;
    std::string error;
};

[[nodiscard]] ParsedOptions parseRenderOptions (const std::vector<std::string>& arguments);

[[nodiscard]] const char* renderUsage();
