#include "ReverbEngine.h"

#include "../plugin/ParameterTable.h"
#include "BlockOperations.h"
#include "NetworkSettings.h"
#include "Powers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace corvalune
{
namespace
{
    constexpr float lowShelfHz = 150.0f;
    constexpr float highShelfHz = 4000.0f;

    float decibelsToGain (double dB) noexcept
    {
        return dB <= -30.0 ? 0.0f : tenToTheFloat (0.05f * (float) dB);
    }

    bool upVoiceOn (ShimmerMode m) noexcept
    {
        return m == ShimmerMode::up || m == ShimmerMode::plusUp || m == ShimmerMode::plusUpDown;
    }

    bool downVoiceOn (ShimmerMode m) noexcept
    {
        return m == ShimmerMode::down || m == ShimmerMode::plusDown || m == ShimmerMode::plusUpDown;
    }

    bool dryVoiceKept (ShimmerMode m) noexcept
    {
        return m != ShimmerMode::up && m != ShimmerMode::down;
    }
} // namespace

ReverbEngine::ReverbEngine (int32_t rate, bool secondEngine) noexcept
    : downShifter (0.5f, rate),
      upShifter (2.0f, rate),
      sampleRate (rate),
      isSecondEngine (secondEngine),
      moves (rate)
{
    highCutFilter.init (BiquadFilter::lowPass, rate);
    lowCutFilter.init (BiquadFilter::highPass, rate);
    highShelf.init (BiquadFilter::highShelf, rate);
    lowShelf.init (BiquadFilter::lowShelf, rate);

    lowShelf.setGainDb (0.0f);
    highShelf.setGainDb (0.0f);
    lowShelf.frequency = lowShelfHz;
    highShelf.frequency = highShelfHz;
    highCutFilter.frequency = 20000.0f;
    lowCutFilter.frequency = 20.0f;

    for (int32_t j = 4; j < 8; ++j)
        tankAllpasses[j].baseDelay = plainSlotDelay;

    updateReach();
    updateSettings();
    beginMoves();
}

void ReverbEngine::setSampleRate (int32_t newSampleRate) noexcept
{
    if (newSampleRate <= 0)
        return;

    // The grains start again from the new rate's layout, so the chunk under
    // way ends here.
    restartGrid();
    sampleRate = newSampleRate;
    moves.setSampleRate (newSampleRate);

    for (auto* filter : { &highCutFilter, &lowCutFilter, &highShelf, &lowShelf })
        filter->setSampleRate (newSampleRate);

    downShifter.init (newSampleRate);
    upShifter.init (newSampleRate);
    updateSettings();

    // A longer reach than the last reset cleared could read old audio.
    updateReach();
    clearAllMemory();
}

void ReverbEngine::setParameter (int32_t index, double normalisedValue) noexcept
{
    storeParameter (index, normalisedValue);
    updateSettings();
}

void ReverbEngine::setParameters (const double* values, uint32_t mask) noexcept
{
    for (int32_t index = 0; index < numParameters; ++index)
        if ((mask & (1u << index)) != 0)
            storeParameter (index, values[index]);

    updateSettings();
}

void ReverbEngine::storeParameter (int32_t index, double normalisedValue) noexcept
{
    // Hosts only send 0..1; anything else is pinned so that modes stay valid.
    if (std::isnan (normalisedValue))
        return;

    const double value = toRealValue ((uint32_t) index, std::clamp (normalisedValue, 0.0, 1.0));

    switch (index)
    {
        case dryIndex: dryGain = decibelsToGain (value); break;
        case wetIndex: wetGain = decibelsToGain (value); break;
        case decayIndex: decaySeconds = (float) value; break;
        case diffuseIndex: tankAllpassCoefficient = tankAllpassCoefficientFor (value); break;
        case earlySizeIndex: earlySize = (float) value; break;
        case lateSizeIndex:
            lateSize = (float) value;
            tankAllpassScale = tankAllpassScaleFor (value);
            break;
        case lowCutIndex: lowCutFilter.frequency = (float) value; break;
        case highCutIndex: highCutFilter.frequency = (float) value; break;
        case modulateIndex: modulate = (float) value; break;
        case modRateIndex: modRate = (float) value; break;
        case lowsIndex: lowShelf.setGainDb ((float) value); break;
        case highsIndex: highShelf.setGainDb ((float) value); break;
        case stagesIndex: stages = std::clamp ((int32_t) value, 1, 12); break;
        case shimmerIndex: shimmerMode = (ShimmerMode) (int32_t) value; break;
        case stereoIndex:
            // Hosts re-send unchanged values (transport start, flat lanes,
            // state restores): only a real change of mode cuts the tail.
            // While the reverb is heard the wet output fades out first and
            // the mode changes at the end of the chunk where the fade ends
            // (or with a restore's clear); an idle second engine, or a silent
            // one, changes at once.
            stereoWanted = value == 1.0;
            if (stereoWanted == stereoMode)
                moves.cancelClear (ClearCause::stereoSwitch);
            else if (! moves.fadeOutForClear (ClearCause::stereoSwitch, isHeard()))
                switchStereoMode();
            break;
        case saturateIndex: saturationMode = (SaturationMode) (int32_t) value; break;
        case freezeIndex: freeze = value > 0.5; break;
        default: break;
    }
}

// The second engine renders only in stereo mode, so it is cleared on the way
// in.
void ReverbEngine::switchStereoMode() noexcept
{
    if (stereoMode == stereoWanted)
        return;

    stereoMode = stereoWanted;
    if (! isSecondEngine || stereoMode)
        reset();
}

void ReverbEngine::fadeOutForClear() noexcept
{
    moves.fadeOutForClear (ClearCause::restore, isHeard());
}

void ReverbEngine::clearAfterFade() noexcept
{
    const bool faded = moves.lifecycle() == Lifecycle::fadingToClear;
    switchStereoMode();
    reset();

    if (faded)
        moves.fadeBackIn (wetGain);
}

void ReverbEngine::reset() noexcept
{
    // A new engine's memory, or one cleared and not played since, is silent
    // already.
    if (moves.isSilent())
        return;

    for (int32_t i = 0; i < 4; ++i)
        lines[i].clearRecent (lineReach[i]);
    for (int32_t i = 0; i < 8; ++i)
        tankAllpasses[i].clearRecent (tankAllpassReach[i]);
    for (int32_t i = 0; i < 12; ++i)
        diffusers[i].clearRecent (diffuserReach[i]);

    clearShortMemories();
    zeroBlock (lineThreeRing, chunkLength);
}

void ReverbEngine::clearAllMemory() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& allpass : tankAllpasses)
        allpass.clear();
    for (auto& diffuser : diffusers)
        diffuser.clear();

    clearShortMemories();
    zeroBlock (lineThreeRing, chunkLength);
}

// What a clear zeroes whole either way: the shifters' buffers and the filters'
// histories.
void ReverbEngine::clearShortMemories() noexcept
{
    downShifter.clearBuffer();
    upShifter.clearBuffer();

    for (auto* filter : { &highCutFilter, &lowCutFilter, &highShelf, &lowShelf })
        filter->clear();

    moves.cleared();
}

// The longest delay any setting gives at this rate, the deepest modulation
// and a margin. Slots 4..7 are plain delays whatever the settings.
void ReverbEngine::updateReach() noexcept
{
    constexpr int32_t margin = 4;
    const auto allpassDepth = (int32_t) allpassDepthSamples;

    for (int32_t i = 0; i < 12; ++i)
        diffuserReach[i] = delaySamples (tables.diffuserTimesMs[i], 1.0f, sampleRate) + allpassDepth + margin;

    for (int32_t j = 0; j < 4; ++j)
    {
        tankAllpassReach[j] = delaySamples (tables.tankAllpassTimesMs[j], 1.0f, sampleRate) + allpassDepth + margin;
        tankAllpassReach[j + 4] = plainSlotDelay + margin;
        const auto depth = (int32_t) (j == 0 ? firstLineDepthSamples : otherLineDepthSamples);
        lineReach[j] = delaySamples (tables.lineTimesMs[j], 1.0f, sampleRate) + depth + margin;
    }
}

void ReverbEngine::restartGrid() noexcept
{
    if (chunkOffset == 0)
        return;

    upShifter.cutChunkShort();
    downShifter.cutChunkShort();
    chunkOffset = 0;
}

//==============================================================================
void ReverbEngine::updateSettings() noexcept
{
    highCutFilter.computeCoefficients();
    lowCutFilter.computeCoefficients();
    lowShelf.computeCoefficients();
    highShelf.computeCoefficients();

    updateLoopGain();
    updateDiffusers();
    updateTank();
}

void ReverbEngine::updateLoopGain() noexcept
{
    feedbackGain = loopGainFor (decaySeconds, lateSize);
}

// Delays, depths and coefficients become targets the elements move to on
// the next grid point (at once while nothing sounds); rates act at once, as
// the modulation's phase runs on smoothly at any rate.
void ReverbEngine::voiceAllpass (ModulatedAllpass& allpass, ModulatedAllpass::Settings& target, float timeMs, float scale,
                                 float rateHz, float coefficient) const noexcept
{
    allpass.interpolate = true;
    allpass.rate = rateHz / (float) sampleRate * modRate;
    target = { delaySamples (timeMs, scale, sampleRate), modulate * allpassDepthSamples, coefficient };
}

void ReverbEngine::updateDiffusers() noexcept
{
    for (int32_t i = 0; i < 12; ++i)
        voiceAllpass (diffusers[i], diffuserTargets[i], tables.diffuserTimesMs[i], earlySize, tables.diffuserRatesHz[i],
                      diffuserCoefficient);
}

// Slots 4..7 (ahead of lines 2 and 3) keep their construction state: plain
// delays of plainSlotDelay samples. That is part of the voicing.
void ReverbEngine::updateTank() noexcept
{
    const auto rate = (float) sampleRate;

    for (int32_t j = 0; j < 4; ++j)
    {
        voiceAllpass (tankAllpasses[j], tankAllpassTargets[j], tables.tankAllpassTimesMs[j], tankAllpassScale,
                      tables.tankAllpassRatesHz[j], tankAllpassCoefficient);

        lines[j].rate = (double) (tables.lineRatesHz[j] / rate * modRate);
        lineTargets[j] = { delaySamples (tables.lineTimesMs[j], lateSize, sampleRate),
                           (double) (modulate * (j == 0 ? firstLineDepthSamples : otherLineDepthSamples)) };
    }

    if (moves.isSilent())
        moveElements (0);
}

void ReverbEngine::moveElements (int32_t samples) noexcept
{
    for (int32_t i = 0; i < 12; ++i)
        diffusers[i].moveTo (diffuserTargets[i], samples);
    for (int32_t j = 0; j < 4; ++j)
    {
        tankAllpasses[j].moveTo (tankAllpassTargets[j], samples);
        lines[j].moveTo (lineTargets[j], samples);
    }
}

//==============================================================================
ReverbEngine::Routing ReverbEngine::routing() const noexcept
{
    return { ! (isSecondEngine && stereoMode), isSecondEngine || ! stereoMode };
}

void ReverbEngine::process (const float* inL, const float* inR, float* outL, float* outR, int32_t numSamples) noexcept
{
    float left[chunkLength];
    float right[chunkLength];

    for (int32_t remaining = numSamples; remaining > 0;)
    {
        if (chunkOffset == 0)
            beginChunk();

        const int32_t n = std::min (remaining, chunkLength - chunkOffset);
        processPart (inL, inR, left, right, n);

        if (route.writeLeft)
        {
            copyBlock (outL, left, n);
            inL += n;
            outL += n;
        }

        if (route.writeRight)
        {
            copyBlock (outR, right, n);
            inR += n;
            outR += n;
        }

        endPart (n);
        remaining -= n;
    }
}

void ReverbEngine::processStereo (ReverbEngine& first, ReverbEngine& second, const float* inL, const float* inR,
                                  float* outL, float* outR, int32_t numSamples) noexcept
{
    const bool pair = first.stereoMode && second.stereoMode && ! first.isSecondEngine && second.isSecondEngine
                      && first.chunkOffset == second.chunkOffset;
    float left[chunkLength];
    float right[chunkLength];

    for (int32_t start = 0; start < numSamples;)
    {
        if (pair && first.chunkOffset == 0)
        {
            if (second.moves.isSilent() && first.moves.lifecycle() != Lifecycle::fresh)
                second.joinFirstEngine (first);
            first.beginChunk();
            second.beginChunk();
        }

        const int32_t n = std::min (numSamples - start, first.samplesToGridPoint());

        if (pair)
        {
            processStereoPart (first, second, inL + start, inR + start, left, right, n);
            copyBlock (outL + start, left, n);
            copyBlock (outR + start, right, n);
            first.endPart (n);
            second.endPart (n);
        }
        else
        {
            // Each engine on its own, both reading the input as it was.
            copyBlock (left, inL + start, n);
            copyBlock (right, inR + start, n);
            first.process (left, right, outL + start, outR + start, n);
            second.process (left, right, outL + start, outR + start, n);
        }

        start += n;
    }
}

// A second engine entering stereo while audio plays (its memory cleared on
// the way in) starts where the first engine stands: its levels, the fade-in
// after the clear and the freeze blend, so that both sides move as one.
void ReverbEngine::joinFirstEngine (const ReverbEngine& first) noexcept
{
    moves.join (first.moves);
    freezeAmount = first.freezeAmount;
}

// What holds for a whole chunk is settled on its grid point.
void ReverbEngine::beginChunk() noexcept
{
    freezeAmount = (float) ((freeze ? 1.0 : 0.0) * 0.05 + (double) freezeAmount * 0.95);
    route = routing();
    beginMoves();
    beginShimmerChunk();
}

// The grid point's targets, for the moves to take up; the elements move over
// the length the moves give them.
void ReverbEngine::beginMoves() noexcept
{
    moveElements (moves.elementMoveSamples());
    moves.beginChunk ({ dryGain, wetGain, (1.0f - freezeAmount) * feedbackGain + freezeAmount, stages,
                        (int32_t) saturationMode, (int32_t) shimmerMode });
}

// The voices heard in this chunk render; while the mode moves, those of every
// mode with a weight. The others are fed their input and their grains run on
// unheard, so that a voice that comes on sounds as if it had been on all
// along.
void ReverbEngine::beginShimmerChunk() noexcept
{
    const auto& blend = moves.shimmerBlend();
    chunkUp = chunkDown = false;
    for (int32_t mode = 0; mode < 6; ++mode)
    {
        if (! blend.weighs (mode))
            continue;
        chunkUp = chunkUp || upVoiceOn ((ShimmerMode) mode);
        chunkDown = chunkDown || downVoiceOn ((ShimmerMode) mode);
    }

    upShifter.beginChunk (chunkLength);
    downShifter.beginChunk (chunkLength);
}

void ReverbEngine::endPart (int32_t n) noexcept
{
    chunkOffset += n;
    if (chunkOffset < chunkLength)
        return;

    chunkOffset = 0;

    // A Stereo switch whose fade-out is over clears the silenced reverb, which
    // then comes back at the wet level.
    if (moves.isFadingFor (ClearCause::stereoSwitch) && moves.isWetFadedOut())
    {
        switchStereoMode();
        moves.fadeBackIn (wetGain);
    }
}

void ReverbEngine::processPart (const float* inL, const float* inR, float* left, float* right, int32_t n) noexcept
{
    float work[chunkLength];
    float diffused[chunkLength];
    float finiteL[chunkLength], finiteR[chunkLength];
    if (route.writeLeft)
        inL = finiteInput (inL, finiteL, n);
    if (route.writeRight)
        inR = finiteInput (inR, finiteR, n);
    moves.renderPart (n);
    moves.partRendered();

    renderInput (inL, inR, work, n);
    BiquadFilter::processInSeries (highCutFilter, lowCutFilter, work, n);
    diffuse (work, diffused, n);
    prepareTankInput (diffused, work, n);
    BiquadFilter::processInSeries (lowShelf, highShelf, work, n);
    renderTank (work, diffused, n);
    mixOutput (inL, inR, left, right, n);
}

// The same steps as processPart for both engines, with the filter pairs of
// the two run side by side: each filter's recursion waits on its own last
// output, so two engines' filters take hardly longer than one engine's.
void ReverbEngine::processStereoPart (ReverbEngine& first, ReverbEngine& second, const float* inL, const float* inR,
                                      float* left, float* right, int32_t n) noexcept
{
    float workL[chunkLength], workR[chunkLength];
    float diffusedL[chunkLength], diffusedR[chunkLength];
    float finiteL[chunkLength], finiteR[chunkLength];
    inL = finiteInput (inL, finiteL, n);
    inR = finiteInput (inR, finiteR, n);
    first.moves.renderPart (n);
    second.moves.renderPart (n);
    first.moves.partRendered();
    second.moves.partRendered();

    first.renderInput (inL, inR, workL, n);
    second.renderInput (inL, inR, workR, n);
    BiquadFilter::processInSeries (first.highCutFilter, first.lowCutFilter, workL,
                                   second.highCutFilter, second.lowCutFilter, workR, n);

    first.diffuse (workL, diffusedL, n);
    second.diffuse (workR, diffusedR, n);
    first.prepareTankInput (diffusedL, workL, n);
    second.prepareTankInput (diffusedR, workR, n);
    BiquadFilter::processInSeries (first.lowShelf, first.highShelf, workL, second.lowShelf, second.highShelf, workR, n);

    first.renderTank (workL, diffusedL, n);
    second.renderTank (workR, diffusedR, n);
    first.mixOutput (inL, inR, left, right, n);
    second.mixOutput (inL, inR, left, right, n);
}

// A blend of settings while it moves: each setting heard, weighted, into
// dest. signal (setting, scratch) gives the setting's block, made in scratch
// where it must be made.
template <int32_t count, typename Signal>
void ReverbEngine::mixBlend (const ControlMoves::Blend<count>& blend, float* dest, int32_t n, Signal signal) noexcept
{
    float scratch[chunkLength];
    zeroBlock (dest, n);
    for (int32_t s = 0; s < count; ++s)
        if (blend.isHeard (s))
            addWeightedBlock (dest, signal (s, scratch), blend.values[s], n);
}

// A blend of settings that each work on a block in place: the target's alone
// while it holds, else each heard setting's on its own copy, weighted.
template <int32_t count, typename Apply>
void ReverbEngine::applyBlend (const ControlMoves::Blend<count>& blend, float* block, int32_t n, Apply apply) noexcept
{
    if (blend.isSteady())
    {
        apply (blend.target, block);
        return;
    }

    float in[chunkLength];
    copyBlock (in, block, n);
    mixBlend (blend, block, n, [&] (int32_t setting, float* scratch) {
        copyBlock (scratch, in, n);
        apply (setting, scratch);
        return scratch;
    });
}

// The diffuser chain, tapped after the chosen number of stages, and the shimmer.
void ReverbEngine::diffuse (const float* input, float* diffused, int32_t n) noexcept
{
    diffusers[0].process (input, n);
    for (int32_t k = 1; k < 12; ++k)
        diffusers[k].process (diffusers[k - 1].getOutput(), n);

    const auto& blend = moves.stageBlend();
    if (blend.isSteady())
        copyBlock (diffused, diffusers[blend.target].getOutput(), n);
    else
        mixBlend (blend, diffused, n, [this] (int32_t s, float*) { return diffusers[s].getOutput(); });

    applyShimmer (diffused, n);
}

// Line 0's input: the diffused signal and line 3's output of one chunk ago,
// saturated. The shelves follow.
void ReverbEngine::prepareTankInput (const float* diffused, float* work, int32_t n) const noexcept
{
    if (! moves.moving.loop)
        sumScaledBlock (work, diffused, lineThreeRing + chunkOffset, moves.loopGain(), n);
    else
        sumScaledRampBlock (work, diffused, lineThreeRing + chunkOffset, moves.loopGains, n);

    saturate (work, n);
}

void ReverbEngine::saturate (float* work, int32_t n) const noexcept
{
    applyBlend (moves.saturationBlend(), work, n, [n] (int32_t curve, float* block) { saturateBlock ((SaturationMode) curve, block, n); });
}

// Lines 0 and 2 make the left side, lines 1 and 3 the right. While Dry or
// Wet moves, both sides take the same gains sample by sample.
void ReverbEngine::mixOutput (const float* inL, const float* inR, float* left, float* right, int32_t n) const noexcept
{
    if (! moves.moving.gains)
    {
        const float wet = moves.wetLevel(), dry = moves.dryLevel();
        if (route.writeLeft)
            mixWetAndDryBlock (left, lines[0].getOutput(), lines[2].getOutput(), wet, inL, dry, n);
        if (route.writeRight)
            mixWetAndDryBlock (right, lines[1].getOutput(), lines[3].getOutput(), wet, inR, dry, n);
        return;
    }

    if (route.writeLeft)
        mixWetAndDryRampBlock (left, lines[0].getOutput(), lines[2].getOutput(), moves.wetGains, inL, moves.dryGains, n);
    if (route.writeRight)
        mixWetAndDryRampBlock (right, lines[1].getOutput(), lines[3].getOutput(), moves.wetGains, inR, moves.dryGains, n);
}

// The input mix, into a fresh block.
void ReverbEngine::renderInput (const float* inL, const float* inR, float* input, int32_t n) const noexcept
{
    const float inputGain = stereoMode ? 1.0f : 0.5f;

    zeroBlock (input, n);
    if (route.writeLeft)
        addScaledBlock (input, inL, inputGain, n);
    if (route.writeRight)
        addScaledBlock (input, inR, inputGain, n);

    // After a clear under way the input fades in: music cut off in the middle
    // of a cycle would enter the empty reverb as a step.
    if (moves.moving.input)
        multiplyBlock (input, moves.inputGains, n);
}

void ReverbEngine::applyShimmer (float* diffused, int32_t n) noexcept
{
    float up[chunkLength];
    float down[chunkLength];

    if (chunkUp)
        upShifter.processPart (diffused, up, n);
    else
        upShifter.feedPart (diffused, n);
    if (chunkDown)
        downShifter.processPart (diffused, down, n);
    else
        downShifter.feedPart (diffused, n);

    applyBlend (moves.shimmerBlend(), diffused, n,
                [&up, &down, n] (int32_t mode, float* block) { mixVoices ((ShimmerMode) mode, block, up, down, n); });
}

// The diffused signal (in `diffused`) and the voices of a mode, in place.
void ReverbEngine::mixVoices (ShimmerMode mode, float* diffused, const float* up, const float* down, int32_t n) noexcept
{
    const bool upOn = upVoiceOn (mode);
    const bool downOn = downVoiceOn (mode);
    const bool dryKept = dryVoiceKept (mode);
    const int32_t voices = (upOn ? 1 : 0) + (downOn ? 1 : 0) + (dryKept ? 1 : 0);
    const auto voiceGain = (float) (1.0 / (double) std::sqrt ((float) voices));

    if (! dryKept)
        zeroBlock (diffused, n);
    if (upOn)
        addScaledBlock (diffused, up, 1.0f, n);
    if (downOn)
        addScaledBlock (diffused, down, 1.0f, n);

    // One voice keeps its level: a gain of exactly 1 would change nothing.
    if (voiceGain != 1.0f)
        scaleBlock (diffused, voiceGain, n);
}

// lineInput is line 0's input, shelved; lines 1..3 take the diffused signal
// and the line before them. Line 3's output goes round to line 0 one chunk
// later.
void ReverbEngine::renderTank (const float* lineInput, const float* diffused, int32_t n) noexcept
{
    float work[chunkLength];

    for (int32_t i = 0; i < 4; ++i)
    {
        if (i > 0 && ! moves.moving.loop)
            sumScaledBlock (work, diffused, lines[i - 1].getOutput(), moves.loopGain(), n);
        else if (i > 0)
            sumScaledRampBlock (work, diffused, lines[i - 1].getOutput(), moves.loopGains, n);

        const float* in = i == 0 ? lineInput : work;
        tankAllpasses[2 * i].process (in, n);
        tankAllpasses[2 * i + 1].process (tankAllpasses[2 * i].getOutput(), n);
        lines[i].process (tankAllpasses[2 * i + 1].getOutput(), n);
    }

    copyBlock (lineThreeRing + chunkOffset, lines[3].getOutput(), n);
}
} // namespace corvalune
