#pragma once

#include "DelayLimits.h"
#include "EngineConstants.h"
#include "SettingsMove.h"
#include "TapSchedule.h"

#include <cstdint>

namespace corvalune
{
// Schroeder allpass (z^-D - g) / (1 - g z^-D) whose delay D is modulated by a
// slow sine, sampled every 8 samples and read with linear interpolation.
// With coefficient 0 it is a plain delay of D samples.
class ModulatedAllpass
{
public:
    static constexpr int32_t memoryLength = 19200;

    ModulatedAllpass() noexcept;

    ModulatedAllpass (const ModulatedAllpass&) = delete;
    ModulatedAllpass& operator= (const ModulatedAllpass&) = delete;

    // Renders a part of numSamples (<= chunkLength) into the output block. The
    // input may be another element's output block.
    void process (const float* input, int32_t numSamples) noexcept;

    // Zeroes the delay memory and the output block; settings, positions and
    // modulation state stay.
    void clear() noexcept;

    // Zeroes only the memory a delay of up to `samples` (modulation
    // included) can still read: what an element reads before it writes
    // over it again. The output block is left as it is; it is written before
    // it is read.
    void clearRecent (int32_t samples) noexcept;

    [[nodiscard]] const float* getOutput() const noexcept { return output; }

    // What a move changes; rate and interpolate are written directly.
    struct Settings
    {
        int32_t baseDelay;
        float coefficient;
        float depth;

        bool operator== (const Settings& o) const noexcept
        {
            return baseDelay == o.baseDelay && coefficient == o.coefficient && depth == o.depth;
        }
    };

    // Takes `target` over `samples` on an S-curve: the coefficient and depth
    // glide, and so does a short change of delay; a longer one is crossfaded
    // in from the old one's tap. Nothing steps. With 0 samples the settings
    // change at once (a move under way ends there). A new target during a
    // move waits for the next call after it.
    void moveTo (const Settings& target, int32_t samples) noexcept;
    [[nodiscard]] bool isMoving() const noexcept { return move.isMoving(); }

private:
    using Schedule = TapSchedule<float>;
    using Tap = Schedule::Tap;

    void updateModulation() noexcept;
    void advancePhase() noexcept;
    void advancePhases (float* sines, int32_t count) noexcept;
    void constrainSettings() noexcept;
    [[nodiscard]] Tap tapAt (float s) const noexcept;
    void plan (const float* sines, int32_t count, Schedule& schedule, int32_t first) const noexcept;
    void processHeld (const float* input, float* out, int32_t n) noexcept;
    void processModulated (const float* input, float* out, int32_t n) noexcept;
    [[nodiscard]] int32_t processMoving (const float* input, int32_t n) noexcept;
    void finishMove() noexcept;
    void adopt (const Settings& settings) noexcept;
    [[nodiscard]] float delayedAt (int32_t index, float position) const noexcept;
    void renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept;
    template <bool interpolated>
    void renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept;
    void renderRun (const float* input, float* out, int32_t run) noexcept;
    [[nodiscard]] Tap currentTap() const noexcept;
    void adoptTap (const Tap& tap) noexcept;
    [[nodiscard]] bool canRunContiguously (int32_t run) const noexcept;
    [[nodiscard]] bool isStationary() const noexcept;
    [[nodiscard]] int32_t longestContiguousRun (int32_t remaining) const noexcept;
    void processRun (const float* input, float* out, int32_t run) noexcept;
    void processSamples (const float* input, float* out, int32_t run) noexcept;

    float memory[memoryLength] {};
    float output[chunkLength] {};
    int32_t writeIndex = memoryLength - 1;
    uint32_t updateCounter = 0;   // samples since the last modulation update
    float lfoPhase = 0.0f;        // cycles, 0..1
    int32_t readOffset = 0;       // whole part of the current delay, samples
    int32_t readOffsetNext = 1;   // readOffset + 1
    float weightNear = 1.0f;      // 1 - fractional part of the delay
    float weightFar = 0.0f;       // fractional part of the delay
    float sinePhase = 0.0f;       // phase the sine below belongs to
    float sine = 0.0f;            // sine of the modulation at sinePhase
    CheckedDelayLimits<float> limits;
    SettingsMove<Settings> move { {}, {}, { -1, 0.0f, 0.0f } };

public:
    // Settings, written directly by the engine. coefficient and interpolate act
    // from the next sample; baseDelay, depth and rate from the next update.
    int32_t baseDelay = 100;      // samples
    float coefficient = 0.0f;     // allpass gain g
    float depth = 0.0f;           // samples
    float rate = 0.0f;            // cycles per sample
    bool interpolate = true;
};
} // namespace corvalune
