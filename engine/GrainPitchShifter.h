#pragma once

#include <cstdint>

namespace corvalune
{
// Granular pitch shifter: the input is written into a circular buffer and read
// back by six overlapping grains, each advancing `ratio` buffer samples per
// output sample under a smoothed triangular window. Grains restart at random
// moments near the current input with random lengths.
class GrainPitchShifter
{
public:
    static constexpr int32_t bufferLength = 8000;
    static constexpr int32_t numGrains = 6;

    struct Grain
    {
        int32_t start = 0;        // buffer samples, counted like counter
        int32_t length = 0;       // buffer samples the grain covers
        float step = 1.0f;        // equals ratio
        float position = 0.0f;    // current read position
        bool active = true;
    };

    GrainPitchShifter (float ratio, int32_t sampleRate) noexcept;

    GrainPitchShifter (const GrainPitchShifter&) = delete;
    GrainPitchShifter& operator= (const GrainPitchShifter&) = delete;

    void init (int32_t newSampleRate) noexcept;

    // Overwrites numSamples (<= maxChunkSize) output samples.
    void process (const float* input, float* output, int32_t numSamples) noexcept;

    void clearBuffer() noexcept;

    [[nodiscard]] const Grain& getGrain (int32_t index) const noexcept { return grains[index]; }
    [[nodiscard]] int32_t getCounter() const noexcept { return counter; }

private:
    void writeInput (const float* input, int32_t numSamples) noexcept;

    // Renders output samples from .. to - 1 while the grain is active; returns
    // how many it rendered, the one at which it ended included.
    int32_t renderGrain (Grain& grain, float* output, int32_t from, int32_t to) const noexcept;

    // Renders whole groups of four samples from `from` on, as many as can be
    // done at once (none if the grain's position does not allow it); the
    // grain stays active. Returns how many samples it rendered.
    int32_t renderGroups (Grain& grain, float* output, int32_t from, int32_t to) const noexcept;
    void renderSample (Grain& grain, float& output) const noexcept;
    void restartGrain (Grain& grain, int32_t offset) noexcept;
    void reduceCounter() noexcept;
    int32_t nextRandom() noexcept;

    float buffer[bufferLength] {};
    Grain grains[numGrains];
    int32_t sampleRate = 48000;
    float ratio = 1.0f;
    int32_t counter = 0;          // input samples since init, reduced periodically
    uint32_t randomState = 1;     // state of the generator of grain restarts
};
} // namespace corvalune
