#include "ModulatedDelayLine.h"

#include "DelayLimits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace corvalune
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Longest delay the memory serves with room for the far tap.
    constexpr int32_t maxDelay = ModulatedDelayLine::memoryLength - 2;

    int32_t wrapBelowZero (int32_t index) noexcept
    {
        return index < 0 ? index + ModulatedDelayLine::memoryLength : index;
    }

    int32_t advance (int32_t index) noexcept
    {
        return index + 1 == ModulatedDelayLine::memoryLength ? 0 : index + 1;
    }

    int32_t advanceBy (int32_t index, int32_t count) noexcept
    {
        index += count;
        return index >= ModulatedDelayLine::memoryLength ? index - ModulatedDelayLine::memoryLength : index;
    }
} // namespace

ModulatedDelayLine::ModulatedDelayLine() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay.
    updateModulation();
}

// The delay is held between modulation updates. All of the chunk's updates
// are worked out first: they depend only on the modulation, so the sines are
// computed back to back instead of each holding up the samples after it.
void ModulatedDelayLine::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, maxChunkSize);
    const auto phase = (int32_t) (sampleCounter % modulationInterval);
    const int32_t firstRun = std::min (n, phase == 0 ? 0 : modulationInterval - phase);

    Tap taps[maxRunsPerChunk];
    int32_t count = 0;

    if (firstRun > 0)
        taps[count++] = currentTap();

    for (int32_t i = firstRun; i < n; i += modulationInterval)
    {
        updateModulation();
        taps[count++] = currentTap();
    }

    int32_t longest = 0;
    for (int32_t j = 0; j < count; ++j)
        longest = std::max (longest, taps[j].offset);

    // Usually neither the writes nor the taps reach the end of the memory:
    // then the chunk is written in one go and each run read in one loop.
    if (writeIndex + n <= memoryLength && writeIndex - longest - 1 >= 0)
    {
        renderClearChunk (input, taps, firstRun, n);
    }
    else
    {
        for (int32_t j = 0, i = 0; i < n; ++j)
        {
            const int32_t run = std::min (n - i, j == 0 && firstRun > 0 ? firstRun : modulationInterval);
            delayWhole = taps[j].offset;
            weightNear = taps[j].weightNear;
            weightFar = taps[j].weightFar;
            processSamples (input + i, output + i, run);
            writeIndex = advanceBy (writeIndex, run);
            i += run;
        }
    }

    sampleCounter += n;
}

// Every tap lies behind the sample being written and before the memory's
// end, so writing the whole chunk first changes no read.
void ModulatedDelayLine::renderClearChunk (const float* input, const Tap* taps, int32_t firstRun, int32_t n) noexcept
{
    float* const write = memory + writeIndex;
    std::copy (input, input + n, write);

    for (int32_t j = 0, i = 0; i < n; ++j)
    {
        const int32_t run = std::min (n - i, j == 0 && firstRun > 0 ? firstRun : modulationInterval);
        const float* __restrict near = write + i - taps[j].offset;
        const float* __restrict far = near - 1;
        float* __restrict out = output + i;
        const double wNear = taps[j].weightNear, wFar = taps[j].weightFar;
        int32_t k = 0;

#if defined(__SSE2__)
        const __m128d nearGain = _mm_set1_pd (wNear), farGain = _mm_set1_pd (wFar);

        for (; k + 4 <= run; k += 4)
        {
            const __m128 nearSamples = _mm_loadu_ps (near + k), farSamples = _mm_loadu_ps (far + k);
            const __m128d low = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (nearSamples), nearGain),
                                            _mm_mul_pd (_mm_cvtps_pd (farSamples), farGain));
            const __m128d high = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (nearSamples, nearSamples)), nearGain),
                                             _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (farSamples, farSamples)), farGain));
            _mm_storeu_ps (out + k, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
        }
#endif
        for (; k < run; ++k)
            out[k] = (float) ((double) near[k] * wNear + (double) far[k] * wFar);

        i += run;
    }

    writeIndex += n;
    if (writeIndex == memoryLength)
        writeIndex = 0;
}

// Write first, then read: a delay of D returns the input of D samples ago.
void ModulatedDelayLine::processSamples (const float* input, float* out, int32_t run) noexcept
{
    int32_t write = writeIndex;
    int32_t near = wrapBelowZero (writeIndex - delayWhole);
    int32_t far = wrapBelowZero (near - 1);

    for (int32_t k = 0; k < run; ++k)
    {
        memory[write] = input[k];
        out[k] = (float) ((double) memory[near] * weightNear + (double) memory[far] * weightFar);
        write = advance (write);
        near = advance (near);
        far = advance (far);
    }
}

ModulatedDelayLine::Tap ModulatedDelayLine::currentTap() const noexcept
{
    return { delayWhole, weightNear, weightFar };
}

void ModulatedDelayLine::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedDelayLine::updateModulation() noexcept
{
    lfoPhase = lfoPhase + (double) modulationInterval * rate;

    if (lfoPhase > 1.0)
        lfoPhase = lfoPhase - 1.0;

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;

    const auto s = (double) std::sin ((float) (2.0 * lfoPhase * pi));

    if (baseDelay != checkedBaseDelay || depth != checkedDepth)
    {
        constrainDelay (baseDelay, depth, maxDelay);
        checkedBaseDelay = baseDelay;
        checkedDepth = depth;
    }

    double position = depth * s + (double) baseDelay;

    // Last line of defence against a NaN depth; never active for sane settings.
    if (std::isnan (position))
        position = (double) baseDelay;

    position = std::clamp (position, 1.0, (double) maxDelay);

    delayWhole = (int32_t) position;
    weightFar = position - (double) delayWhole;
    weightNear = 1.0 - weightFar;
}

} // namespace corvalune
