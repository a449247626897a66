#pragma once

#include "BiquadFilter.h"
#include "ControlMoves.h"
#include "EngineConstants.h"
#include "GrainPitchShifter.h"
#include "ModulatedAllpass.h"
#include "ModulatedDelayLine.h"
#include "NetworkTables.h"
#include "Saturation.h"

#include <cstdint>

namespace corvalune
{
enum class ShimmerMode : int32_t
{
    off = 0,
    up,
    down,
    plusUp,
    plusDown,
    plusUpDown
};

// The whole reverb: input filters, a chain of twelve diffusing allpasses, an
// optional octave shimmer, and a ring of four modulated delay lines whose loop
// gain follows the decay time. Two engines make true stereo: the first renders
// the left side, the second (isSecondEngine) the right side.
//
// It works on a grid of chunks of chunkLength samples, whatever blocks the
// host sends or promises: a call that ends inside a chunk leaves the rest to
// the next call, in parts, and every step taken once per chunk (the freeze
// blend, the routing, the shimmer voices, the start of a control's move, the
// host's parameter changes in the processor) happens on grid points. Line 3
// feeds line 0 through a ring of one chunk, so the loop's extra delay is
// exactly one chunk. The same input in any blocks gives the same samples.
//
// A control changed while audio plays moves to its new setting by its rule
// (ControlMoves) instead of jumping; once the move is over the engine computes
// exactly as it would have with the setting from the start.
//
// Not thread-safe by itself: setParameter, setSampleRate, reset and process must
// not run concurrently (ParameterHandOver brings changes to the audio thread).
// About 2 MB; allocate it on the heap or inside a heap object.
class ReverbEngine
{
public:
    ReverbEngine (int32_t sampleRate, bool isSecondEngine) noexcept;

    ReverbEngine (const ReverbEngine&) = delete;
    ReverbEngine& operator= (const ReverbEngine&) = delete;

    // Adopts a new rate; rates of zero or below are ignored.
    void setSampleRate (int32_t newSampleRate) noexcept;

    // index 0..16, value normalised 0..1; other indices store nothing.
    void setParameter (int32_t index, double normalisedValue) noexcept;

    // The parameters whose bit is set in mask (bit i: values[i]), in index
    // order, as that many setParameter calls leave the engine, with the
    // settings worked out once.
    void setParameters (const double* values, uint32_t mask) noexcept;

    // Silences every audio memory; settings and modulation state stay. Only
    // the part of each delay memory that any setting at this rate can still
    // read is zeroed: the rest is written over before it is read.
    void reset() noexcept;

    // Zeroes every audio memory whole.
    void clearAllMemory() noexcept;

    // Before a clear while audio plays (a restore): the wet output fades out
    // from the next grid point on (an idle second engine, or a silent one,
    // needs no fade). clearAfterFade makes any Stereo switch waiting and
    // resets, after which the wet level is back and the input fades in, so
    // that the new reverb starts without a step.
    void fadeOutForClear() noexcept;
    [[nodiscard]] bool isReadyForClear() const noexcept { return moves.isReadyForClear(); }
    void clearAfterFade() noexcept;

    [[nodiscard]] bool isAtGridPoint() const noexcept { return chunkOffset == 0; }

    // Ends the current chunk where it stands, so that the grid starts again
    // here (after a reset, whose memory clear makes the old grid's phase
    // inaudible). A Dry or Wet move under way jumps to its end.
    void restartGrid() noexcept;

    // Samples from here to the next grid point (a whole chunk when at one).
    [[nodiscard]] int32_t samplesToGridPoint() const noexcept
    {
        return chunkLength - chunkOffset;
    }

    // inL may equal outL and inR may equal outR. Which sides are read and
    // written depends on the stereo mode and the engine's role.
    void process (const float* inL, const float* inR, float* outL, float* outR, int32_t numSamples) noexcept;

    // A stereo pair (first renders the left side, second the right; both in
    // stereo mode, on the same grid point) over the same samples, as
    // first.process then second.process would render them, but faster: the
    // two engines' filters run side by side. In and out may be the same
    // buffers, and inL may equal inR (mono input). Engines that are not such
    // a pair are processed one after the other.
    static void processStereo (ReverbEngine& first, ReverbEngine& second, const float* inL, const float* inR,
                               float* outL, float* outR, int32_t numSamples) noexcept;

    [[nodiscard]] bool isStereoMode() const noexcept { return stereoMode; }
    [[nodiscard]] int32_t getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] float getFeedbackGain() const noexcept { return feedbackGain; }
    [[nodiscard]] float getFreezeAmount() const noexcept { return freezeAmount; }
    [[nodiscard]] float getDecaySeconds() const noexcept { return decaySeconds; }
    [[nodiscard]] int32_t getStages() const noexcept { return stages; }
    [[nodiscard]] bool isFrozen() const noexcept { return freeze; }
    [[nodiscard]] Lifecycle lifecycle() const noexcept { return moves.lifecycle(); }

    // Read-only views for tests and diagnostics.
    [[nodiscard]] const ModulatedAllpass& getDiffuser (int32_t i) const noexcept { return diffusers[i]; }
    [[nodiscard]] const ModulatedAllpass& getTankAllpass (int32_t i) const noexcept { return tankAllpasses[i]; }
    [[nodiscard]] const ModulatedDelayLine& getLine (int32_t i) const noexcept { return lines[i]; }
    [[nodiscard]] const BiquadFilter& getHighCutFilter() const noexcept { return highCutFilter; }
    [[nodiscard]] const BiquadFilter& getLowCutFilter() const noexcept { return lowCutFilter; }
    [[nodiscard]] const BiquadFilter& getHighShelf() const noexcept { return highShelf; }
    [[nodiscard]] const BiquadFilter& getLowShelf() const noexcept { return lowShelf; }

private:
    struct Routing
    {
        bool writeLeft;
        bool writeRight;
    };

    [[nodiscard]] Routing routing() const noexcept;
    [[nodiscard]] bool isHeard() const noexcept { return stereoMode || ! isSecondEngine; }
    void storeParameter (int32_t index, double normalisedValue) noexcept;
    void switchStereoMode() noexcept;
    void updateReach() noexcept;
    void clearShortMemories() noexcept;
    void updateSettings() noexcept;
    void updateLoopGain() noexcept;
    void voiceAllpass (ModulatedAllpass& allpass, ModulatedAllpass::Settings& target, float timeMs, float scale, float rateHz,
                       float coefficient) const noexcept;
    void updateDiffusers() noexcept;
    void updateTank() noexcept;
    void moveElements (int32_t samples) noexcept;

    void beginChunk() noexcept;
    void beginMoves() noexcept;
    void joinFirstEngine (const ReverbEngine& first) noexcept;
    void endPart (int32_t n) noexcept;
    void processPart (const float* inL, const float* inR, float* left, float* right, int32_t n) noexcept;
    static void processStereoPart (ReverbEngine& first, ReverbEngine& second, const float* inL, const float* inR,
                                   float* left, float* right, int32_t n) noexcept;
    void renderInput (const float* inL, const float* inR, float* input, int32_t n) const noexcept;
    void diffuse (const float* input, float* diffused, int32_t n) noexcept;
    void beginShimmerChunk() noexcept;
    void applyShimmer (float* diffused, int32_t n) noexcept;
    static void mixVoices (ShimmerMode mode, float* diffused, const float* up, const float* down, int32_t n) noexcept;
    template <int32_t count, typename Signal>
    static void mixBlend (const ControlMoves::Blend<count>& blend, float* dest, int32_t n, Signal signal) noexcept;
    template <int32_t count, typename Apply>
    static void applyBlend (const ControlMoves::Blend<count>& blend, float* block, int32_t n, Apply apply) noexcept;
    void prepareTankInput (const float* diffused, float* work, int32_t n) const noexcept;
    void saturate (float* work, int32_t n) const noexcept;
    void renderTank (const float* lineInput, const float* diffused, int32_t n) noexcept;
    void mixOutput (const float* inL, const float* inR, float* left, float* right, int32_t n) const noexcept;

    GrainPitchShifter downShifter;
    GrainPitchShifter upShifter;
    ModulatedDelayLine lines[4];
    ModulatedAllpass tankAllpasses[8];
    ModulatedAllpass diffusers[12];
    BiquadFilter highCutFilter;
    BiquadFilter lowCutFilter;
    BiquadFilter highShelf;
    BiquadFilter lowShelf;
    NetworkTables tables;

    int32_t sampleRate;
    bool isSecondEngine;
    bool stereoMode = false;
    bool stereoWanted = false; // the Stereo setting; stereoMode follows it, after a fade-out while heard
    float feedbackGain = 0.0f; // loop gain per tank hop
    float decaySeconds = 5.0f;
    float wetGain = 0.0f; // linear
    float dryGain = 1.0f; // linear
    float earlySize = 0.1f;
    float tankAllpassScale = 1.0f;
    float lateSize = 0.1f;
    float modulate = 0.2f;
    float modRate = 0.5f;
    float tankAllpassCoefficient = 0.7f;
    int32_t stages = 4;
    bool freeze = false;
    float freezeAmount = 0.0f; // per-chunk smoothed freeze, 0..1
    ShimmerMode shimmerMode = ShimmerMode::off;
    SaturationMode saturationMode = SaturationMode::off;

    // The grid, and what holds for the whole of the current chunk.
    int32_t chunkOffset = 0; // samples of the current chunk already rendered
    Routing route { true, true };

    // How changes move, and the lifecycle that decides it.
    ControlMoves moves;
    bool chunkUp = false; // the voices rendered in this chunk; the others are fed
    bool chunkDown = false;
    float lineThreeRing[chunkLength] {}; // line 3's output one chunk ago, by chunk position

    // The settings the elements move to.
    ModulatedAllpass::Settings diffuserTargets[12] {};
    ModulatedAllpass::Settings tankAllpassTargets[4] {};
    ModulatedDelayLine::Settings lineTargets[4] {};

    // Samples of memory each element can read back at this rate, under any
    // setting.
    int32_t diffuserReach[12] {};
    int32_t tankAllpassReach[8] {};
    int32_t lineReach[4] {};
};
} // namespace corvalune
