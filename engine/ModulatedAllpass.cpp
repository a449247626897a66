#include "ModulatedAllpass.h"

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
    constexpr int32_t maxDelay = ModulatedAllpass::memoryLength - 2;
} // namespace

ModulatedAllpass::ModulatedAllpass() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay, so the
    // element is usable before the engine writes any setting.
    updateModulation();
}

namespace
{
    int32_t wrapped (int32_t index) noexcept
    {
        return index < 0 ? index + ModulatedAllpass::memoryLength : index;
    }
} // namespace

// Both taps and the write position each cover `run` slots without crossing the
// end of the memory, and the taps only reach samples written before the run.
[[gnu::always_inline]] inline bool ModulatedAllpass::canRunContiguously (int32_t run) const noexcept
{
    return readOffset >= run
           && writeIndex + run <= memoryLength
           && wrapped (writeIndex - readOffset) + run <= memoryLength
           && wrapped (writeIndex - readOffsetNext) + run <= memoryLength;
}

namespace
{
// A run whose taps only reach samples written before it: every sample's
// arithmetic is the scalar one, four samples at a time. Without interpolation
// the delayed sample is the near tap as it is.
template <bool interpolated>
[[gnu::always_inline]] inline void allpassRun (const float* __restrict input, float* __restrict out, float* __restrict write,
                                               const float* __restrict near, const float* __restrict far,
                                               float g, float wNear, float wFar, int32_t run) noexcept
{
    int32_t k = 0;

#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps (g), farGain = _mm_set1_ps (wFar), nearGain = _mm_set1_ps (wNear);

    for (; k + 4 <= run; k += 4)
    {
        const __m128 delayed = interpolated
                                   ? _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (far + k), farGain), _mm_mul_ps (_mm_loadu_ps (near + k), nearGain))
                                   : _mm_loadu_ps (near + k);
        const __m128 v = _mm_add_ps (_mm_mul_ps (delayed, gain), _mm_loadu_ps (input + k));
        _mm_storeu_ps (write + k, v);
        _mm_storeu_ps (out + k, _mm_sub_ps (delayed, _mm_mul_ps (v, gain)));
    }
#endif
    for (; k < run; ++k)
    {
        const float delayed = interpolated ? far[k] * wFar + near[k] * wNear : near[k];
        const float v = delayed * g + input[k];
        write[k] = v;
        out[k] = delayed - v * g;
    }
}
} // namespace

[[gnu::always_inline]] inline void ModulatedAllpass::processRun (const float* input, float* out, int32_t run) noexcept
{
    float* write = memory + writeIndex;
    const float* near = memory + wrapped (writeIndex - readOffset);
    const float* far = memory + wrapped (writeIndex - readOffsetNext);

    if (interpolate)
        allpassRun<true> (input, out, write, near, far, coefficient, weightNear, weightFar, run);
    else
        allpassRun<false> (input, out, write, near, far, coefficient, 1.0f, 0.0f, run);
}

// Read before write: the delay memory never sees the current sample.
void ModulatedAllpass::processSamples (const float* input, float* out, int32_t run) noexcept
{
    int32_t index = writeIndex;

    for (int32_t k = 0; k < run; ++k)
    {
        int32_t nearIndex = index - readOffset;
        int32_t farIndex = index - readOffsetNext;

        if (nearIndex < 0)
            nearIndex += memoryLength;
        if (farIndex < 0)
            farIndex += memoryLength;

        const float near = memory[nearIndex];
        const float far = memory[farIndex];
        const float delayed = interpolate ? far * weightFar + near * weightNear : near;

        const float v = delayed * coefficient + input[k];
        memory[index] = v;
        out[k] = delayed - v * coefficient;

        if (++index == memoryLength)
            index = 0;
    }
}

void ModulatedAllpass::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedAllpass::updateModulation() noexcept
{
    lfoPhase = lfoPhase + (float) modulationInterval * rate;

    if (lfoPhase > 1.0f)
        lfoPhase = (float) ((double) lfoPhase - 1.0);

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0f;

    // Unmodulated elements keep their phase, so their sine is reused.
    if (lfoPhase != sinePhase)
    {
        sinePhase = lfoPhase;
        sine = std::sin ((float) (2.0 * (double) lfoPhase * pi));
    }

    const float s = sine;

    if (baseDelay != checkedBaseDelay || depth != checkedDepth)
    {
        constrainDelay (baseDelay, depth, maxDelay);
        checkedBaseDelay = baseDelay;
        checkedDepth = depth;
    }

    float position = depth * s + (float) baseDelay;

    // Last line of defence against a NaN depth; never active for sane settings.
    if (std::isnan (position))
        position = (float) baseDelay;

    position = std::clamp (position, 1.0f, (float) maxDelay);

    readOffset = (int32_t) position;
    weightFar = position - (float) readOffset;
    weightNear = 1.0f - weightFar;
    readOffsetNext = readOffset + 1;
    updateCounter = 0;
}

void ModulatedAllpass::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, maxChunkSize);

    if (rate == 0.0f)
        processHeld (input, n);
    else
        processModulated (input, n);
}

// The delay is held between modulation updates, so the samples up to the next
// update form a run. An element whose update would change nothing (no
// modulation, settings as last applied) runs on across update points, as far
// as its taps only read samples written before the run.
void ModulatedAllpass::processHeld (const float* input, int32_t n) noexcept
{
    for (int32_t i = 0; i < n;)
    {
        const bool stationary = isStationary();

        if (updateCounter >= (uint32_t) modulationInterval)
        {
            if (stationary)
                updateCounter = 0;
            else
                updateModulation();
        }

        int32_t run = std::min (n - i, modulationInterval - (int32_t) updateCounter);

        if (stationary)
            run = std::max (run, longestContiguousRun (n - i));

        renderRun (input + i, output + i, run);

        // Samples since the last update point, as if every update had run.
        updateCounter = (updateCounter + (uint32_t) run - 1u) % (uint32_t) modulationInterval + 1u;
        i += run;
    }
}

// A modulated element updates at every update point. All of the chunk's
// updates are worked out first: they depend only on the modulation, so the
// sines are computed back to back instead of each holding up its run.
void ModulatedAllpass::processModulated (const float* input, int32_t n) noexcept
{
    Tap taps[maxRunsPerChunk];
    const int32_t firstRun = std::min (n, modulationInterval - std::min ((int32_t) updateCounter, modulationInterval));
    int32_t count = 0;

    if (firstRun > 0)
        taps[count++] = currentTap();

    for (int32_t i = firstRun; i < n; i += modulationInterval)
    {
        updateModulation();
        taps[count++] = currentTap();
    }

    updateCounter = n > firstRun ? (uint32_t) ((n - firstRun - 1) % modulationInterval + 1)
                                 : updateCounter + (uint32_t) n;

    int32_t longest = 0, shortest = maxDelay;
    for (int32_t j = 0; j < count; ++j)
    {
        longest = std::max (longest, taps[j].offset);
        shortest = std::min (shortest, taps[j].offset);
    }

    // Usually nothing in the chunk reaches the end of the memory and every
    // tap lies at least one run back: then each run is one plain loop.
    if (writeIndex + n <= memoryLength && writeIndex - longest - 1 >= 0 && shortest >= modulationInterval)
    {
        renderClearRuns (input, taps, firstRun, n);
        writeIndex += n;
        if (writeIndex == memoryLength)
            writeIndex = 0;
        return;
    }

    for (int32_t j = 0, i = 0; i < n; ++j)
    {
        adoptTap (taps[j]);
        const int32_t run = std::min (n - i, j == 0 && firstRun > 0 ? firstRun : modulationInterval);
        renderRun (input + i, output + i, run);
        i += run;
    }
}

void ModulatedAllpass::renderClearRuns (const float* input, const Tap* taps, int32_t firstRun, int32_t n) noexcept
{
    float* const write = memory + writeIndex;

    for (int32_t j = 0, i = 0; i < n; ++j)
    {
        const int32_t run = std::min (n - i, j == 0 && firstRun > 0 ? firstRun : modulationInterval);
        const float* near = write + i - taps[j].offset;

        if (interpolate)
            allpassRun<true> (input + i, output + i, write + i, near, near - 1, coefficient, taps[j].weightNear, taps[j].weightFar, run);
        else
            allpassRun<false> (input + i, output + i, write + i, near, near - 1, coefficient, 1.0f, 0.0f, run);

        i += run;
    }
}

// Renders one run at the current delay and moves the write position on.
void ModulatedAllpass::renderRun (const float* input, float* out, int32_t run) noexcept
{
    if (canRunContiguously (run))
        processRun (input, out, run);
    else
        processSamples (input, out, run);

    writeIndex += run;
    if (writeIndex >= memoryLength)
        writeIndex -= memoryLength;
}

ModulatedAllpass::Tap ModulatedAllpass::currentTap() const noexcept
{
    return { readOffset, weightNear, weightFar };
}

void ModulatedAllpass::adoptTap (const Tap& tap) noexcept
{
    readOffset = tap.offset;
    readOffsetNext = tap.offset + 1;
    weightNear = tap.weightNear;
    weightFar = tap.weightFar;
}

// The next update would leave the delay exactly as it is.
bool ModulatedAllpass::isStationary() const noexcept
{
    return rate == 0.0f && lfoPhase <= 1.0f && lfoPhase == sinePhase
           && baseDelay == checkedBaseDelay && depth == checkedDepth;
}

int32_t ModulatedAllpass::longestContiguousRun (int32_t remaining) const noexcept
{
    return std::min ({ remaining,
                       readOffset,
                       memoryLength - writeIndex,
                       memoryLength - wrapped (writeIndex - readOffset),
                       memoryLength - wrapped (writeIndex - readOffsetNext) });
}
} // namespace corvalune
