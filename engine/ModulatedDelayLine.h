#pragma once

#include "DelayLimits.h"
#include "EngineConstants.h"
#include "SettingsMove.h"
#include "TapSchedule.h"

#include <cstdint>

namespace corvalune
{
// Plain delay line whose length is modulated by a slow sine, sampled every 8
// samples and always read with linear interpolation (double-precision weights).
class ModulatedDelayLine
{
public:
    static constexpr int32_t memoryLength = 24000;

    ModulatedDelayLine() noexcept;

    ModulatedDelayLine (const ModulatedDelayLine&) = delete;
    ModulatedDelayLine& operator= (const ModulatedDelayLine&) = delete;

    // Renders a part of numSamples (<= chunkLength) into the output block.
    void process (const float* input, int32_t numSamples) noexcept;

    // Zeroes the delay memory and the output block; everything else stays.
    void clear() noexcept;

    // Zeroes only the memory a delay of up to `samples` (modulation
    // included) can still read: what an element reads before it writes
    // over it again. The output block is left as it is; it is written before
    // it is read.
    void clearRecent (int32_t samples) noexcept;

    [[nodiscard]] const float* getOutput() const noexcept { return output; }

    // What a move changes; rate is written directly.
    struct Settings
    {
        int32_t baseDelay;
        double depth;

        bool operator== (const Settings& o) const noexcept { return baseDelay == o.baseDelay && depth == o.depth; }
    };

    // Takes `target` over `samples` on an S-curve: the depth glides, and so
    // does a short change of delay; a longer one is crossfaded in from the
    // old one's tap. Nothing steps. With 0 samples the settings change at once (a move under way
    // ends there). A new target during a move waits for the next call after it.
    void moveTo (const Settings& target, int32_t samples) noexcept;
    [[nodiscard]] bool isMoving() const noexcept { return move.isMoving(); }

private:
    using Schedule = TapSchedule<double>;
    using Tap = Schedule::Tap;

    void updateModulation() noexcept;
    void advancePhase() noexcept;
    void advancePhases (double* sines, int32_t count) noexcept;
    void constrainSettings() noexcept;
    [[nodiscard]] Tap tapAt (double s) const noexcept;
    void plan (const double* sines, int32_t count, Schedule& schedule, int32_t first) const noexcept;
    [[nodiscard]] Tap currentTap() const noexcept;
    void adoptTap (const Tap& tap) noexcept;
    void processSamples (const float* input, float* out, int32_t run) noexcept;
    void processSteady (const float* input, float* out, int32_t n) noexcept;
    [[nodiscard]] int32_t processMoving (const float* input, int32_t n) noexcept;
    void finishMove() noexcept;
    [[nodiscard]] double delayedAt (int32_t index, double position) const noexcept;
    void renderClearChunk (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept;

    float memory[memoryLength] {};
    float output[chunkLength] {};
    int32_t writeIndex = 0;
    int32_t delayWhole = 0;       // whole part of the current delay, samples
    int64_t sampleCounter = 0;    // samples processed
    double lfoPhase = 0.0;        // cycles, 0..1
    double weightNear = 1.0;      // 1 - fractional part of the delay
    double weightFar = 0.0;       // fractional part of the delay
    CheckedDelayLimits<double> limits;
    SettingsMove<Settings> move { {}, {}, { -1, 0.0 } };
    double moveSine = 0.0;        // the sine of the last update, while moving

public:
    // Settings, written directly by the engine; they act from the next update.
    int32_t baseDelay = 1000;     // samples
    double depth = 0.0;           // samples
    double rate = 0.0;            // cycles per sample
};
} // namespace corvalune
