#pragma once

#include "../plugin/ParameterTable.h"
#include "EngineConstants.h"
#include "Glide.h"

#include <cstdint>

namespace corvalune
{
// How a control reaches the sound while audio plays.
enum class MoveKind : int32_t
{
    glide,       // what it sets moves on an S-curve over the rule's time
    crossfade,   // two settings that cannot be mixed as numbers are both rendered and crossfaded
    atOnce,      // takes effect on the grid point: the step is inaudible
    fadeAndClear // the wet output fades out over the rule's time, the reverb is cleared, and its input fades back in
};

struct MoveRule
{
    MoveKind kind;
    double seconds;
};

// Long enough that no step reaches the top octave, short enough to follow a
// hand on a knob.
constexpr double moveSeconds = 0.02;

// Every control's rule, in index order. While the reverb is silent (before
// any audio, after a clear) every setting takes effect at once: there is
// nothing to click.
inline constexpr MoveRule moveRules[numParameters] = {
    { MoveKind::glide, moveSeconds },     // Dry: the level
    { MoveKind::glide, moveSeconds },     // Wet
    { MoveKind::glide, moveSeconds },     // Decay: the loop gain
    { MoveKind::glide, moveSeconds },     // Diffuse: the tank allpasses' coefficient
    { MoveKind::glide, moveSeconds },     // EarlySize: the diffusers' delays
    { MoveKind::glide, moveSeconds },     // LateSize: the tank's delays and the loop gain
    { MoveKind::atOnce, 0.0 },            // LowCut: the filters keep their state
    { MoveKind::atOnce, 0.0 },            // HighCut
    { MoveKind::glide, moveSeconds },     // Modulate: every element's depth
    { MoveKind::atOnce, 0.0 },            // ModRate: the phases run on, only their speed changes
    { MoveKind::atOnce, 0.0 },            // Lows
    { MoveKind::atOnce, 0.0 },            // Highs
    { MoveKind::crossfade, moveSeconds }, // Stages: the diffuser chain's tap
    { MoveKind::crossfade, moveSeconds }, // Shimmer: the mix of the voices
    { MoveKind::fadeAndClear, 0.005 },    // Stereo: the engines' routing
    { MoveKind::crossfade, moveSeconds }, // Saturate: the curve
    { MoveKind::glide, moveSeconds },     // Freeze: the loop gain, by the engine's per-chunk blend
};

// Where the engine stands: what decides whether a change jumps or moves.
enum class Lifecycle : int32_t
{
    fresh,        // nothing rendered yet: even the levels jump
    silent,       // every audio memory is zero: settings jump
    playing,      // settings move by their rules
    fadingToClear // the wet output fades out for a clear to come
};

// What a clear to come is for: a Stereo switch, which the engine makes itself
// at the end of the fade, or a restore (a state or preset loaded), whose
// values wait for the fade and which the hand-over completes.
enum class ClearCause : int32_t
{
    stereoSwitch,
    restore
};

// The one place where a change of setting is turned into a move: the engine
// hands it the targets on each grid point, and reads back, part by part, the
// values of whatever moves. It holds the lifecycle and the moves of the
// levels, the loop gain, the input, and the blends of settings; the
// delay elements take their moves' length from it.
class ControlMoves
{
public:
    // What a grid point's settings ask for.
    struct Targets
    {
        float dry;
        float wet;
        float loopGain;
        int32_t stage;      // diffuser stages heard, 1..12
        int32_t saturation; // SaturationMode
        int32_t shimmer;    // ShimmerMode
    };

    // A mix of settings that cannot be mixed as numbers (the diffuser chain's
    // taps, the saturation curves, the shimmer's modes): each setting has a
    // weight that glides, by the one rule, to 1 for the target and to 0 for
    // the others, so a new target starts from the mix as it stands. Steady,
    // one setting is heard alone.
    template <int32_t count>
    struct Blend
    {
        Glide<float> weights[count];
        int32_t target = 0;
        uint32_t heard = 1;                  // bit s: setting s has a weight in this part
        float values[count][chunkLength] {}; // this part's weights, for the settings heard

        // In the part rendered last.
        [[nodiscard]] bool isSteady() const noexcept { return heard == (1u << target); }
        [[nodiscard]] bool isHeard (int32_t setting) const noexcept { return (heard & (1u << setting)) != 0; }

        // From now on: whether any weight moves, and whether setting s has one.
        [[nodiscard]] bool isMoving() const noexcept;
        [[nodiscard]] bool weighs (int32_t s) const noexcept { return ! (weights[s].isSteady() && weights[s].to == 0.0f); }
        void jumpTo (int32_t setting) noexcept;
        void moveTo (int32_t setting, int32_t samples) noexcept;
        void render (int32_t n) noexcept;
    };

    // What moves in the part being rendered; its values are in the arrays.
    struct Moving
    {
        bool loop = false;
        bool gains = false; // Dry or Wet: both arrays hold values
        bool input = false;
    };

    explicit ControlMoves (int32_t sampleRate) noexcept;

    void setSampleRate (int32_t sampleRate) noexcept;

    [[nodiscard]] Lifecycle lifecycle() const noexcept { return life; }
    [[nodiscard]] bool isSilent() const noexcept { return life == Lifecycle::fresh || life == Lifecycle::silent; }

    // The samples a delay element's move takes for a change made now: 0 while
    // the reverb is silent, so that it jumps.
    [[nodiscard]] int32_t elementMoveSamples() const noexcept { return isSilent() ? 0 : moveSamples; }

    // A change that clears the reverb while it is heard playing fades the
    // wet output out first; returns whether the clear must wait for that
    // fade. An engine that is silent or not heard clears at once. A restore
    // takes over a fade begun for a Stereo switch: its clear switches too.
    bool fadeOutForClear (ClearCause cause, bool heard) noexcept;
    void cancelClear (ClearCause cause) noexcept;
    [[nodiscard]] bool isFadingFor (ClearCause cause) const noexcept { return life == Lifecycle::fadingToClear && clearCause == cause; }
    [[nodiscard]] bool isReadyForClear() const noexcept { return life != Lifecycle::fadingToClear || isWetFadedOut(); }
    [[nodiscard]] bool isWetFadedOut() const noexcept { return wet.isSteady() && wet.to == 0.0f; }

    // The reverb's memory has been cleared.
    void cleared() noexcept;

    // The end of a fade-out: the wet level is back at once (the reverb has
    // been cleared, or is no longer heard) and the input fades in, as music
    // cut off mid-cycle would enter the empty reverb as a step.
    void fadeBackIn (float wetLevel) noexcept;

    // On a grid point: the targets become moves by the lifecycle and the
    // rules.
    void beginChunk (const Targets& targets) noexcept;

    // This part's values of whatever moves; then the part is rendered.
    void renderPart (int32_t n) noexcept;
    void partRendered() noexcept;

    // A second engine entering stereo while audio plays (its memory cleared
    // on the way in) starts where the first engine stands: its levels, the
    // fade-in after the clear, so that both sides move as one.
    void join (const ControlMoves& first) noexcept;

    // The steady values, and the blends.
    [[nodiscard]] float dryLevel() const noexcept { return dry.to; }
    [[nodiscard]] float wetLevel() const noexcept { return wet.to; }
    [[nodiscard]] float loopGain() const noexcept { return loop.to; }
    [[nodiscard]] const Blend<12>& stageBlend() const noexcept { return stage; } // setting s: s + 1 stages
    [[nodiscard]] const Blend<3>& saturationBlend() const noexcept { return saturation; }
    [[nodiscard]] const Blend<6>& shimmerBlend() const noexcept { return shimmer; }

    // This part's values, valid where `moving` says so.
    Moving moving;
    float loopGains[chunkLength] {};
    float dryGains[chunkLength] {};
    float wetGains[chunkLength] {};
    float inputGains[chunkLength] {};

private:
    [[nodiscard]] int32_t samplesFor (int32_t index) const noexcept { return ruleSamples[index]; }

    Lifecycle life = Lifecycle::fresh;
    ClearCause clearCause = ClearCause::restore;
    int32_t ruleSamples[numParameters] {}; // each rule's time at this rate, at least a sample
    int32_t moveSamples = 1;               // an element's move, and the input's fade-in

    Glide<float> loop; // the loop gain
    Glide<float> dry, wet;
    Glide<float> input { 1.0f, 1.0f }; // the reverb's input, after a clear under way
    Blend<12> stage;                   // the diffuser chain's tap, by stage count
    Blend<3> saturation;               // SaturationMode
    Blend<6> shimmer;                  // ShimmerMode: the mix of the voices
};
} // namespace corvalune
