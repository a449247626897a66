#pragma once

#include "DelayLimits.h"
#include "EngineConstants.h"
#include "SettingsMove.h"
#include "TapSchedule.h"

#include <cstdint>

namespace corvalune
{
// The core of both delay elements: a circular memory whose delay is modulated
// by a slow sine, sampled once per run of modulationInterval samples and held
// over the run, and read between the two neighbouring samples. The phase, the
// batched sines, the planning of a part's taps, the read and the moves live
// here once; an element adds only what makes it itself (Element, by CRTP):
//
//   template <typename L, typename W>
//   L combine (L delayed, L input, L& written, W gain) const   the structure
//   bool interpolates() const                                  the read policy
//
// combine takes the delayed sample and the input and gives the output, with
// what goes into the memory in `written`: an allpass feeds back, a plain line
// stores its input. Real is the precision of the phase, the depth and the
// tap weights.
//
// The delay is read before the sample is written. For a delay of at least one
// sample that is the same as writing first, so the elements may differ in the
// order their definitions give.
template <typename Element, typename Real, int32_t length>
class ModulatedDelay
{
public:
    static constexpr int32_t memoryLength = length;

    ModulatedDelay (const ModulatedDelay&) = delete;
    ModulatedDelay& operator= (const ModulatedDelay&) = delete;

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

    // What a move changes; rate (and an allpass's interpolation) is written
    // directly. A plain line has no coefficient: it stays 0.
    struct Settings
    {
        int32_t baseDelay;
        Real depth;
        Real coefficient = 0;

        bool operator== (const Settings& o) const noexcept
        {
            return baseDelay == o.baseDelay && depth == o.depth && coefficient == o.coefficient;
        }
    };

    // Takes `target` over `samples` on an S-curve: the coefficient and depth
    // glide, and so does a short change of delay; a longer one is crossfaded
    // in from the old one's tap. Nothing steps. With 0 samples the settings
    // change at once (a move under way ends there). A new target during a
    // move waits for the next call after it.
    void moveTo (const Settings& target, int32_t samples) noexcept;
    [[nodiscard]] bool isMoving() const noexcept { return move.isMoving(); }

    // Settings, written directly by the engine; baseDelay, depth and rate act
    // from the next modulation update.
    int32_t baseDelay;            // samples
    Real depth = 0;               // samples
    Real rate = 0;                // cycles per sample

protected:
    // Runs one modulation update at once, which with phase 0 and rate 0 sets
    // the delay to exactly the construction delay. An element that updates
    // before its very first sample starts a whole run after that update.
    ModulatedDelay (int32_t constructionDelay, int32_t firstWriteIndex, bool updatesBeforeFirstSample) noexcept;

private:
    using Schedule = TapSchedule<Real>;
    using Tap = typename Schedule::Tap;

    // Longest delay the memory serves with room for the far tap.
    static constexpr int32_t maxDelay = length - 2;

    [[nodiscard]] const Element& element() const noexcept { return static_cast<const Element&> (*this); }
    [[nodiscard]] Real coefficientNow() const noexcept;
    template <typename Render>
    void withReadPolicy (Render&& render) const noexcept;

    void updateModulation() noexcept;
    void advancePhase() noexcept;
    void advancePhases (Real* sines, int32_t count) noexcept;
    void constrainSettings() noexcept;
    [[nodiscard]] Tap tapAt (Real s) const noexcept;
    [[nodiscard]] bool isStationary() const noexcept;

    void processHeld (const float* input, float* out, int32_t n) noexcept;
    void processModulated (const float* input, float* out, int32_t n) noexcept;
    [[nodiscard]] int32_t processMoving (const float* input, int32_t n) noexcept;
    void finishMove() noexcept;
    void adopt (const Settings& settings) noexcept;

    void renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept;
    void renderRun (const float* input, float* out, const Tap& tap, int32_t run) noexcept;
    [[nodiscard]] Real delayedAt (int32_t index, Real position) const noexcept;

    float memory[length] {};
    float output[chunkLength] {};
    int32_t writeIndex;
    int32_t samplesSinceUpdate = 0;   // 1 .. modulationInterval once running
    Real lfoPhase = 0;                // cycles, 0..1
    Real sinePhase = 0;               // the phase `sine` belongs to
    Real sine = 0;                    // of the modulation at sinePhase
    Tap tap { 0, 1, 0 };              // the delay now: whole samples and the taps' weights
    CheckedDelayLimits<Real> limits;
    SettingsMove<Settings> move { {}, {}, { -1, 0, 0 } };
};
} // namespace corvalune
