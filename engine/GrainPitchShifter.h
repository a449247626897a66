#pragma once

#include <cstdint>

namespace corvalune
{
// Granular pitch shifter: the input is written into a circular buffer and read
// back by six overlapping grains, each advancing `ratio` buffer samples per
// output sample under a smoothed triangular window. Grains restart at random
// moments near the current input with random lengths.
//
// It works on the engine's chunks: a chunk's grain restarts are drawn when it
// begins, and a grain only ever hears input that has arrived by the sample it
// renders, so a chunk rendered in parts gives the same samples as in one go.
class GrainPitchShifter
{
public:
    static constexpr int32_t bufferLength = 8000;
    static constexpr int32_t numGrains = 6;

    // The write point runs this far ahead of counter, so a grain reading near
    // counter hears the input of about this many samples ago.
    static constexpr int32_t writeLead = bufferLength / 2;

    // A restarted grain covers from half this many buffer samples up to it.
    static constexpr int32_t longestGrain = 8000;

    // How far behind its input a voice can read: a down grain falls behind by
    // up to the write lead and its length.
    static constexpr int32_t longestLag = writeLead + longestGrain;

    struct Grain
    {
        int32_t start = 0;     // buffer samples, counted like counter
        int32_t length = 0;    // buffer samples the grain covers
        float step = 1.0f;     // equals ratio
        float position = 0.0f; // current read position
        bool active = true;
    };

    GrainPitchShifter (float ratio, int32_t sampleRate) noexcept;

    GrainPitchShifter (const GrainPitchShifter&) = delete;
    GrainPitchShifter& operator= (const GrainPitchShifter&) = delete;

    void init (int32_t newSampleRate) noexcept;

    // A whole chunk of numSamples (<= chunkLength) in one call: overwrites
    // numSamples output samples.
    void process (const float* input, float* output, int32_t numSamples) noexcept;

    // The same chunk in parts: beginChunk, then processPart until the chunk's
    // samples are done. A part longer than what is left of the chunk is cut.
    void beginChunk (int32_t samples) noexcept;
    void processPart (const float* input, float* output, int32_t numSamples) noexcept;

    // Ends the current chunk where it stands; the next beginChunk plans anew.
    void cutChunkShort() noexcept;

    // While the voice is not heard: a part of the chunk whose input is
    // written as processPart writes it and whose grains move on, restart and
    // draw as processPart would, with nothing rendered. A voice that comes on
    // carries on exactly as if it had been heard all along.
    void feedPart (const float* input, int32_t numSamples) noexcept;

    void clearBuffer() noexcept;

    [[nodiscard]] const Grain& getGrain (int32_t index) const noexcept { return grains[index]; }
    [[nodiscard]] int32_t getCounter() const noexcept { return counter; }

private:
    // A grain restart due in the current chunk, drawn when the chunk began.
    struct Restart
    {
        int32_t at = -1; // chunk sample from which the successor renders; -1: none
        int32_t start = 0;
        int32_t length = 0;
    };

    // The slots a part writes, and what they held before: a grain reading one
    // of them for an earlier sample of the part hears the old content.
    struct Part
    {
        int32_t firstIndex; // counted like counter: the slot of the part's first input
        int32_t count;
        const float* previous;
    };

    [[nodiscard]] int32_t grainLength() const noexcept;
    void planRestart (int32_t g) noexcept;
    [[nodiscard]] int32_t samplesUntilEnd (const Grain& grain) const noexcept;
    void writeInput (const float* input, float* previous, int32_t firstIndex, int32_t numSamples) noexcept;

    // Where a run of samples reads its taps: tap index i (counted like
    // counter) is samples[slot of i - origin]. The buffer, or the old content
    // of the slots the part writes.
    struct TapSource
    {
        const float* samples;
        int32_t length; // readable samples (groups may read a few past their last tap)
        int32_t origin;
    };

    // Samples of a grain in a part read their taps all from the buffer as it
    // stands, all from what the part's slots held before, or some of each.
    enum class Reading
    {
        buffer,
        previous,
        mixed
    };

    struct Run
    {
        Reading reading;
        int32_t end;
    };

    // Renders output samples from .. to - 1 while the grain is active; returns
    // how many it rendered, the one at which it ended included.
    int32_t renderGrain (Grain& grain, float* output, int32_t from, int32_t to, const Part& part) const noexcept;
    int32_t skipGrain (int32_t g, int32_t samples) noexcept;
    bool takeOver (int32_t g) noexcept;
    int32_t renderRun (Grain& grain, float* output, int32_t from, int32_t to, const TapSource& source) const noexcept;

    // How the grain reads from `from` on, and up to where that holds.
    [[nodiscard]] static Run nextRun (const Grain& grain, int32_t from, int32_t to, const Part& part) noexcept;
    [[nodiscard]] static Run nextRunAtDoubleSpeed (int32_t w, int32_t from, int32_t to, int32_t count) noexcept;
    [[nodiscard]] static Run nextRunAtHalfSpeed (int32_t w, bool odd, int32_t from, int32_t to, int32_t count) noexcept;
    [[nodiscard]] static bool mayReadAhead (const Grain& grain, int32_t from, int32_t to, const Part& part) noexcept;
    [[nodiscard]] float tapAt (int32_t index, int32_t sample, const Part& part) const noexcept;

    // Renders whole groups of four samples from `from` on, as many as can be
    // done at once (none if the grain's position does not allow it); the
    // grain stays active. Returns how many samples it rendered.
    static int32_t renderGroups (Grain& grain, float* output, int32_t from, int32_t to, const TapSource& source) noexcept;
    static void renderSample (Grain& grain, float& output, const TapSource& source) noexcept;
    void renderSampleReadingAhead (Grain& grain, float& output, int32_t sample, const Part& part) const noexcept;
    void finishChunk() noexcept;
    void reduceCounter() noexcept;
    int32_t nextRandom() noexcept;

    float buffer[bufferLength] {};
    Grain grains[numGrains];
    int32_t sampleRate = 48000;
    float ratio = 1.0f;
    int32_t counter = 0;      // input samples since init, reduced periodically; at the chunk's start
    int32_t chunkSamples = 0; // samples of the current chunk (fewer than a whole one when cut short)
    int32_t chunkOffset = 0;  // samples of it already rendered
    Restart restarts[numGrains];
    bool bufferIsSilent = true; // nothing written since the last clear
    uint32_t randomState = 1;   // state of the generator of grain restarts
};
} // namespace corvalune
