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
    glide,          // what it sets moves on an S-curve over the rule's time
    crossfade,      // two settings that cannot be mixed as numbers are both rendered and crossfaded
    atOnce,         // takes effect on the grid point: the step is inaudible
    fadeAndClear    // the wet output fades out over the rule's time, the reverb is cleared, and its input fades back in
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
    { MoveKind::glide, moveSeconds },         // Dry: the level
    { MoveKind::glide, moveSeconds },         // Wet
    { MoveKind::glide, moveSeconds },         // Decay: the loop gain
    { MoveKind::glide, moveSeconds },         // Diffuse: the tank allpasses' coefficient
    { MoveKind::glide, moveSeconds },         // EarlySize: the diffusers' delays
    { MoveKind::glide, moveSeconds },         // LateSize: the tank's delays and the loop gain
    { MoveKind::atOnce, 0.0 },                // LowCut: the filters keep their state
    { MoveKind::atOnce, 0.0 },                // HighCut
    { MoveKind::glide, moveSeconds },         // Modulate: every element's depth
    { MoveKind::atOnce, 0.0 },                // ModRate: the phases run on, only their speed changes
    { MoveKind::atOnce, 0.0 },                // Lows
    { MoveKind::atOnce, 0.0 },                // Highs
    { MoveKind::crossfade, moveSeconds },     // Stages: the diffuser chain's tap
    { MoveKind::crossfade, moveSeconds },     // Shimmer: the mix of the voices
    { MoveKind::fadeAndClear, 0.005 },        // Stereo: the engines' routing
    { MoveKind::crossfade, moveSeconds },     // Saturate: the curve
    { MoveKind::glide, moveSeconds },         // Freeze: the loop gain, by the engine's per-chunk blend
};

// Where the engine stands: what decides whether a change jumps or moves.
enum class Lifecycle : int32_t
{
    fresh,          // nothing rendered yet: even the levels jump
    silent,         // every audio memory is zero: settings jump
    playing,        // settings move by their rules
    fadingToClear   // the wet output fades out for a clear to come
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
// levels, the loop gain, the input, and the crossfades between settings; the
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
        int32_t stage;        // diffuser stages heard
        int32_t saturation;   // SaturationMode
        int32_t shimmer;      // ShimmerMode
    };

    // A switch between two settings that cannot be mixed as numbers (a
    // diffuser tap, a saturation curve, a mix of voices): both are rendered
    // and crossfaded while `mix` moves from 0 (from) to 1 (to). A new setting
    // waits for the crossfade under way to end.
    struct Crossfade
    {
        int32_t from = 0;
        int32_t to = 0;
        Glide mix;

        [[nodiscard]] bool isSteady() const noexcept { return mix.isSteady(); }
        void jumpTo (int32_t setting) noexcept;
        void begin (int32_t target, int32_t samples) noexcept;
    };

    // What moves in the part being rendered; its values are in the arrays.
    struct Moving
    {
        bool loop = false;
        bool gains = false;         // Dry or Wet: both arrays hold values
        bool stage = false;
        bool saturation = false;
        bool input = false;
        bool shimmer = false;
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

    // The steady values, and the crossfades.
    [[nodiscard]] float dryLevel() const noexcept { return dry.to; }
    [[nodiscard]] float wetLevel() const noexcept { return wet.to; }
    [[nodiscard]] float loopGain() const noexcept { return loop.to; }
    [[nodiscard]] const Crossfade& stageFade() const noexcept { return stage; }
    [[nodiscard]] const Crossfade& saturationFade() const noexcept { return saturation; }
    [[nodiscard]] const Crossfade& shimmerFade() const noexcept { return shimmer; }

    // This part's values, valid where `moving` says so.
    Moving moving;
    float loopGains[chunkLength] {};
    float dryGains[chunkLength] {};
    float wetGains[chunkLength] {};
    float stageMix[chunkLength] {};
    float saturationMix[chunkLength] {};
    float inputGains[chunkLength] {};
    float shimmerMix[chunkLength] {};

private:
    [[nodiscard]] int32_t samplesFor (int32_t index) const noexcept { return ruleSamples[index]; }

    Lifecycle life = Lifecycle::fresh;
    ClearCause clearCause = ClearCause::restore;
    int32_t ruleSamples[numParameters] {};   // each rule's time at this rate, at least a sample
    int32_t moveSamples = 1;                 // an element's move, and the input's fade-in

    Glide loop;                     // the loop gain
    Glide dry, wet;
    Glide input { 1.0f, 1.0f, 0, 0 };   // the reverb's input, after a clear under way
    Crossfade stage;                // the diffuser chain's tap, by stage count
    Crossfade saturation;           // SaturationMode
    Crossfade shimmer;              // ShimmerMode: the mix of the voices
};
} // namespace corvalune
