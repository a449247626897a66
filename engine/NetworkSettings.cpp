/*
 * Turns control values into the network's delay lengths in samples, the tank allpass scale and
 * coefficient, and the loop's gain per pass.
 */
#include "NetworkSettings.h"

#include "Powers.h"

#include <cmath>

namespace corvalune
{
int32_t delaySamples (float timeMs, float scale, int32_t sampleRate) noexcept
{
    // Truncates toward zero: 100 ms at scale 1 and 48000 Hz gives 4800 samples.
    return (int32_t) ((double) timeMs * 0.001 * (double) scale * (double) sampleRate);
}

float tankAllpassScaleFor (double lateSize) noexcept
{
    return (float) (lateSize * 0.8 + 0.2);
}

float tankAllpassCoefficientFor (double diffuse) noexcept
{
    return (float) ((1.0 - diffuse) * 0.47 + 0.5);
}

float loopSecondsFor (float lateSize) noexcept
{
    return (float) (0.15 * (double) std::sqrt (lateSize));
}

// 10^(-3 * loop time / decay time), the 60 dB spread over the passes.
float loopGainFor (float decaySeconds, float lateSize) noexcept
{
    const float hopsPerDecay = decaySeconds / loopSecondsFor (lateSize);
    // With a 3 s decay and late size 1, one pass lasts 0.15 s, giving 20 passes, an exponent of
    // -0.15 and a gain of about 0.708.
    const float exponent = (-60.0f / hopsPerDecay) / 20.0f;
    return (float) tenToThe ((double) exponent);
}
} // namespace corvalune
