/*
 * Turns each grid point's targets into glides and blends, and steps the lifecycle that decides
 * whether a change jumps or moves. Per chunk the engine calls beginChunk, then for each part
 * renderPart (which fills the gain arrays and blend weights) and partRendered. A clear runs
 * fadeOutForClear, waits for the wet fade, then calls cleared and fadeBackIn.
 */
#include "ControlMoves.h"

#include <algorithm>

namespace corvalune
{
template <int32_t count>
void ControlMoves::Blend<count>::jumpTo (int32_t setting) noexcept
{
    for (int32_t s = 0; s < count; ++s)
        weights[s].jumpTo (s == setting ? 1.0f : 0.0f);
    target = setting;
    // Setting heard here makes isSteady true before any render.
    heard = 1u << setting;
}

template <int32_t count>
void ControlMoves::Blend<count>::moveTo (int32_t setting, int32_t samples) noexcept
{
    for (int32_t s = 0; s < count; ++s)
        weights[s].moveTo (s == setting ? 1.0f : 0.0f, samples);
    target = setting;
}

// The settings with a weight in this part are heard, and their weights
// rendered; once every weight is steady only the target is.
template <int32_t count>
void ControlMoves::Blend<count>::render (int32_t n) noexcept
{
    // Steady, only the target is heard. While moving, the mask is rebuilt: a move from setting 2
    // to 5 leaves bits 2 and 5 set.
    heard = 1u << target;
    if (! isMoving())
        return;

    heard = 0;
    for (int32_t s = 0; s < count; ++s)
    {
        // Settings resting at weight 0 are skipped, so their value rows are left stale and must
        // not be read.
        if (! weighs (s))
            continue;
        heard |= 1u << s;
        weights[s].render (values[s], n);
    }
}

template <int32_t count>
bool ControlMoves::Blend<count>::isMoving() const noexcept
{
    for (const auto& weight : weights)
        if (! weight.isSteady())
            return true;
    return false;
}

ControlMoves::ControlMoves (int32_t sampleRate) noexcept
{
    setSampleRate (sampleRate);
}

void ControlMoves::setSampleRate (int32_t sampleRate) noexcept
{
    for (int32_t index = 0; index < numParameters; ++index)
        ruleSamples[index] = std::max (1, (int32_t) (moveRules[index].seconds * sampleRate));

    moveSamples = std::max (1, (int32_t) (moveSeconds * sampleRate));
}

bool ControlMoves::fadeOutForClear (ClearCause cause, bool heard) noexcept
{
    if (life == Lifecycle::playing && heard)
    {
        // Only a playing engine that is heard starts a fade. Any other returns false, and the
        // caller clears at once.
        life = Lifecycle::fadingToClear;
        clearCause = cause;
    }
    else if (life == Lifecycle::fadingToClear && cause == ClearCause::restore)
    {
        // A restore takes over a fade begun for a Stereo switch.
        clearCause = cause;
    }

    return life == Lifecycle::fadingToClear;
}

void ControlMoves::cancelClear (ClearCause cause) noexcept
{
    if (isFadingFor (cause))
        life = Lifecycle::playing;
}

void ControlMoves::cleared() noexcept
{
    // A fresh engine stays fresh, so its first chunk still jumps the levels.
    if (life != Lifecycle::fresh)
        life = Lifecycle::silent;
}

void ControlMoves::fadeBackIn (float wetLevel) noexcept
{
    if (life == Lifecycle::fadingToClear)
        life = Lifecycle::playing;

    wet.jumpTo (wetLevel);
    // The input restarts from silence and fades in over moveSamples.
    input.jumpTo (0.0f);
    input.moveTo (1.0f, moveSamples);
}

// Before any audio every setting takes its value at once; after that a change
// moves by its rule. Settings that act on the reverb's memory jump while it
// is silent: there is nothing to click.
void ControlMoves::beginChunk (const Targets& targets) noexcept
{
    if (life == Lifecycle::fresh)
    {
        dry.jumpTo (targets.dry);
        wet.jumpTo (targets.wet);
    }

    // These jumps come first so that the moveTo calls below find the same target and change
    // nothing.
    if (isSilent())
    {
        loop.jumpTo (targets.loopGain);
        // A stage count of 1..12 maps to blend setting 0..11.
        stage.jumpTo (targets.stage - 1);
        saturation.jumpTo (targets.saturation);
        shimmer.jumpTo (targets.shimmer);
    }

    loop.moveTo (targets.loopGain, samplesFor (decayIndex));
    dry.moveTo (targets.dry, samplesFor (dryIndex));
    if (life == Lifecycle::fadingToClear)
        wet.moveTo (0.0f, samplesFor (stereoIndex));
    else
        wet.moveTo (targets.wet, samplesFor (wetIndex));
    stage.moveTo (targets.stage - 1, samplesFor (stagesIndex));
    saturation.moveTo (targets.saturation, samplesFor (saturateIndex));
    shimmer.moveTo (targets.shimmer, samplesFor (shimmerIndex));
}

void ControlMoves::renderPart (int32_t n) noexcept
{
    // Read before rendering, since render brings a glide to steady at its end.
    moving = { ! loop.isSteady(), ! dry.isSteady() || ! wet.isSteady(), ! input.isSteady() };

    if (moving.input)
        input.render (inputGains, n);
    if (moving.loop)
        loop.render (loopGains, n);
    if (moving.gains)
    {
        dry.render (dryGains, n);
        wet.render (wetGains, n);
    }
    // Blends always render, to refresh their heard masks.
    stage.render (n);
    saturation.render (n);
    shimmer.render (n);
}

void ControlMoves::partRendered() noexcept
{
    if (life == Lifecycle::fresh || life == Lifecycle::silent)
        life = Lifecycle::playing;
}

void ControlMoves::join (const ControlMoves& first) noexcept
{
    dry = first.dry;
    wet = first.wet;
    input = first.input;

    // Silent rather than fresh keeps the copied levels from being jumped by the next beginChunk.
    if (life == Lifecycle::fresh)
        life = Lifecycle::silent;
}
// Only these three blend sizes are instantiated.
template struct ControlMoves::Blend<3>;
template struct ControlMoves::Blend<6>;
template struct ControlMoves::Blend<12>;
} // namespace corvalune
