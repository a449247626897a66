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

void ModulatedDelayLine::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, maxChunkSize);

    // Runs between modulation updates; a run whose taps stay clear of the
    // samples it writes, and of the memory's end, is one vectorisable loop.
    for (int32_t i = 0; i < n;)
    {
        const auto phase = (int32_t) (sampleCounter % modulationInterval);
        if (phase == 0)
            updateModulation();

        const int32_t run = std::min (n - i, modulationInterval - phase);

        if (canRunContiguously (run))
            processRun (input + i, output + i, run);
        else
            processSamples (input + i, output + i, run);

        writeIndex = advanceBy (writeIndex, run);
        readIndex = advanceBy (readIndex, run);
        readIndexFar = advanceBy (readIndexFar, run);
        sampleCounter += run;
        i += run;
    }
}

// Neither tap reads a slot that the run writes (the run writes all its
// samples before it reads), and no range crosses the memory's end.
bool ModulatedDelayLine::canRunContiguously (int32_t run) const noexcept
{
    const auto clearOfWrites = [this, run] (int32_t tap)
    {
        const int32_t distance = wrapBelowZero (writeIndex - tap);
        return distance >= run && distance <= memoryLength - run && tap + run <= memoryLength;
    };

    return writeIndex + run <= memoryLength && clearOfWrites (readIndex) && clearOfWrites (readIndexFar);
}

void ModulatedDelayLine::processRun (const float* __restrict input, float* __restrict out, int32_t run) noexcept
{
    float* __restrict write = memory + writeIndex;
    const float* __restrict near = memory + readIndex;
    const float* __restrict far = memory + readIndexFar;
    int32_t k = 0;

    for (int32_t j = 0; j < run; ++j)
        write[j] = input[j];

#if defined(__SSE2__)
    const __m128d nearGain = _mm_set1_pd (weightNear), farGain = _mm_set1_pd (weightFar);

    // Two floats at a time through unaligned 64-bit loads and stores.
    const auto loadPair = [] (const float* source)
    {
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source))));
    };

    for (; k + 2 <= run; k += 2)
    {
        const __m128d sum = _mm_add_pd (_mm_mul_pd (loadPair (near + k), nearGain), _mm_mul_pd (loadPair (far + k), farGain));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + k), _mm_castps_si128 (_mm_cvtpd_ps (sum)));
    }
#endif
    for (; k < run; ++k)
        out[k] = (float) ((double) near[k] * weightNear + (double) far[k] * weightFar);
}

// Write first, then read: a delay of D returns the input of D samples ago.
void ModulatedDelayLine::processSamples (const float* input, float* out, int32_t run) noexcept
{
    int32_t write = writeIndex, near = readIndex, far = readIndexFar;

    for (int32_t k = 0; k < run; ++k)
    {
        memory[write] = input[k];
        out[k] = (float) ((double) memory[near] * weightNear + (double) memory[far] * weightFar);
        write = advance (write);
        near = advance (near);
        far = advance (far);
    }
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

    constrainDelay (baseDelay, depth, maxDelay);

    double position = depth * s + (double) baseDelay;

    // Last line of defence against a NaN depth; never active for sane settings.
    if (std::isnan (position))
        position = (double) baseDelay;

    position = std::clamp (position, 1.0, (double) maxDelay);

    const auto whole = (int32_t) position;
    weightFar = position - (double) whole;
    weightNear = 1.0 - weightFar;
    readIndex = wrapBelowZero (writeIndex - whole);
    readIndexFar = wrapBelowZero (readIndex - 1);
}

} // namespace corvalune
