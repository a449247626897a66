#include "ControlMoves.h"

#include <algorithm>

namespace corvalune
{
void ControlMoves::Crossfade::jumpTo (int32_t setting) noexcept
{
    from = to = setting;
    mix.jumpTo (1.0f);
}

void ControlMoves::Crossfade::begin (int32_t target, int32_t samples) noexcept
{
    if (target == to || ! isSteady())
        return;

    from = to;
    to = target;
    mix.jumpTo (0.0f);
    mix.moveTo (1.0f, samples);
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
        life = Lifecycle::fadingToClear;
        clearCause = cause;
    }
    else if (life == Lifecycle::fadingToClear && cause == ClearCause::restore)
    {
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
    if (life != Lifecycle::fresh)
        life = Lifecycle::silent;
}

void ControlMoves::fadeBackIn (float wetLevel) noexcept
{
    if (life == Lifecycle::fadingToClear)
        life = Lifecycle::playing;

    wet.jumpTo (wetLevel);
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

    if (isSilent())
    {
        loop.jumpTo (targets.loopGain);
        stage.jumpTo (targets.stage);
        saturation.jumpTo (targets.saturation);
        shimmer.jumpTo (targets.shimmer);
    }

    loop.moveTo (targets.loopGain, samplesFor (decayIndex));
    dry.moveTo (targets.dry, samplesFor (dryIndex));
    if (life == Lifecycle::fadingToClear)
        wet.moveTo (0.0f, samplesFor (stereoIndex));
    else
        wet.moveTo (targets.wet, samplesFor (wetIndex));
    stage.begin (targets.stage, samplesFor (stagesIndex));
    saturation.begin (targets.saturation, samplesFor (saturateIndex));
    shimmer.begin (targets.shimmer, samplesFor (shimmerIndex));
}

void ControlMoves::renderPart (int32_t n) noexcept
{
    moving = { ! loop.isSteady(), ! dry.isSteady() || ! wet.isSteady(), ! stage.isSteady(),
               ! saturation.isSteady(), ! input.isSteady(), ! shimmer.isSteady() };

    if (moving.input)
        input.render (inputGains, n);
    if (moving.loop)
        loop.render (loopGains, n);
    if (moving.gains)
    {
        dry.render (dryGains, n);
        wet.render (wetGains, n);
    }
    if (moving.stage)
        stage.mix.render (stageMix, n);
    if (moving.saturation)
        saturation.mix.render (saturationMix, n);
    if (moving.shimmer)
        shimmer.mix.render (shimmerMix, n);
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

    if (life == Lifecycle::fresh)
        life = Lifecycle::silent;
}
} // namespace corvalune
