#pragma once

#include "DelayLimits.h"
#include "EngineConstants.h"
#include "Glide.h"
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
//
// A move (the engine's moveTo) glides the base delay, the depth and the
// coefficient by the one rule of Glide.h. While it lasts, the delay is read
// along straight lines from knot to knot (every lineLength samples of the
// element's own time), each ending on the delay the moves and the modulation
// give at its last update, so the read never steps and each line is read in
// one plain loop; a still element holds its delay over each run as ever. The base
// delay moves at most maxDelaySpeed samples per sample: a tape-like bend of
// the pitch by under a semitone, rather than a crossfade of two taps, which
// would lose level to their phase difference, element after element and
// round the loop.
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

    // Glides to `target`: the depth and coefficient over `samples`, the base
    // delay over that or longer, at no more than maxDelaySpeed. A new target
    // starts from where the settings stand. With 0 samples the settings change
    // at once, from the next update (a move under way ends there).
    void moveTo (const Settings& target, int32_t samples) noexcept;
    [[nodiscard]] bool isMoving() const noexcept { return moving; }

    // Samples a moving delay may change per sample: a pitch bend of up to
    // 10 %, under two semitones.
    static constexpr double maxDelaySpeed = 0.1;

    // The most a moving delay may change over a line and still be held
    // through it, or over each run of a line and be held over each run, as
    // the modulation holds its own steps (at its deepest and fastest about
    // 0.2 samples a run).
    static constexpr Real largestHeldStep = (Real) 0.02;

    // The span of a moving delay's line: short enough that its corners stay
    // inaudible, long enough to read in one go. A chunk and a memory hold
    // whole lines, so a move begun on a grid point starts on a knot (unless a
    // restart of the grid shifted it) and the write position tells the knots.
    static constexpr int32_t lineLength = 8 * modulationInterval;
    static_assert (chunkLength % lineLength == 0 && length % lineLength == 0);

    // Settings, written directly by the engine; baseDelay, depth and rate act
    // from the next modulation update.
    int32_t baseDelay; // samples
    Real depth = 0;    // samples
    Real rate = 0;     // cycles per sample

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
    [[nodiscard]] Real nextPhase (Real phase) const noexcept;
    void advancePhase() noexcept;
    [[nodiscard]] Real sineAfter (int32_t count) const noexcept;
    void advancePhases (Real* sines, int32_t count) noexcept;
    void constrainSettings() noexcept;
    [[nodiscard]] Tap tapAt (Real s) const noexcept;
    [[nodiscard]] bool isStationary() const noexcept;

    // A straight line a move is read along, from an update to the next knot:
    // sample k of it (1 at the first after that update) reads the delay
    // from + k * step, with the coefficient gainFrom + k * gainStep; or, held,
    // the delay `from` with gainFrom. runsDone and runsLeft count its runs
    // before and after the current one.
    struct Ramp
    {
        Real from = 0;
        Real step = 0;
        float gainFrom = 0.0f;
        float gainStep = 0.0f;
        bool active = false;  // read along, not held
        bool stepped = false; // so slow that each run is held at the line's delay at its end
        int32_t runsDone = 0;
        int32_t runsLeft = 0;

        // The whole samples of the delay its sample k reads.
        [[nodiscard]] int32_t offsetAt (int32_t k) const noexcept { return (int32_t) (from + (Real) k * step); }

        // Where it reads after its run `run` (from 0).
        [[nodiscard]] Real positionAfter (int32_t run) const noexcept { return from + (Real) ((run + 1) * modulationInterval) * step; }
    };

    [[nodiscard]] static Real delayAfter (const Ramp& line, int32_t run) noexcept;

    void processHeld (const float* input, float* out, int32_t n) noexcept;
    void processModulated (const float* input, float* out, int32_t n) noexcept;
    void countSamplesSinceUpdate (int32_t n, int32_t firstRun) noexcept;
    void processSteady (const float* input, float* out, int32_t n, int32_t firstRun, int32_t updates, const Real* sines) noexcept;
    void processMoving (const float* input, float* out, int32_t n, int32_t firstRun, int32_t updates, const Real* sines) noexcept;
    void renderAlong (const float* input, float* out, const Ramp& line, int32_t firstSample, int32_t count) noexcept;
    void finishMove() noexcept;
    void adopt (const Settings& settings) noexcept;

    void renderSteady (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n, float gain) noexcept;
    void renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n, float gain) noexcept;
    void renderRun (const float* input, float* out, const Tap& tap, int32_t run, float gain) noexcept;
    void renderRampedRun (const float* input, float* out, const Ramp& line, int32_t firstSample, int32_t count) noexcept;

    float memory[length] {};
    float output[chunkLength] {};
    int32_t writeIndex;
    int32_t samplesSinceUpdate = 0; // 1 .. modulationInterval once running
    int32_t firstWrite;             // where writeIndex started: the element's time 0
    Real lfoPhase = 0;              // cycles, 0..1
    Real sinePhase = 0;             // the phase `sine` belongs to
    Real sine = 0;                  // of the modulation at sinePhase
    Tap tap { 0, 1, 0 };            // the delay now: whole samples and the taps' weights
    CheckedDelayLimits<Real> limits;
    Glide<Real> baseMove, depthMove, gainMove; // while settings move
    Ramp ramp;                                 // the line under way, while settings move
    float updateGain = 0.0f;                   // the coefficient at the current run's end, while settings move
    bool moving = false;                       // from a move's start until the runs are held as still
};
} // namespace corvalune
