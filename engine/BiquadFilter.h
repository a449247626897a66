#pragma once

#include <cstdint>

namespace corvalune
{
// Second-order IIR section in direct form I (single precision) with low-pass,
// high-pass and shelving designs on a rational approximation of the
// prewarped bilinear frequency.
class BiquadFilter
{
public:
    enum Kind : int32_t
    {
        lowPass = 0,
        highPass,
        lowShelf,
        highShelf
    };

    void init (Kind newKind, int32_t newSampleRate) noexcept;
    void setSampleRate (int32_t newSampleRate) noexcept;
    void setGainDb (float newGainDb) noexcept;
    void computeCoefficients() noexcept;
    void process (float* block, int32_t numSamples) noexcept;

    // first then second over the block, to the bit as two process() calls, but
    // in one loop: each section's feedback waits on its own last output, so
    // the two recursions overlap instead of running one after the other.
    static void processInSeries (BiquadFilter& first, BiquadFilter& second, float* block, int32_t numSamples) noexcept;

    // Two such pairs over two different blocks (of two engines) at once, the
    // two engines' sections side by side in vector lanes.
    static void processInSeries (BiquadFilter& firstA, BiquadFilter& secondA, float* blockA,
                                 BiquadFilter& firstB, BiquadFilter& secondB, float* blockB, int32_t numSamples) noexcept;
    void clear() noexcept;

    [[nodiscard]] float getGainDb() const noexcept { return gainDb; }

    float sampleRate = 48000.0f; // Hz
    float inverseSampleRate = 1.0f / 48000.0f;
    float gainDb = 0.0f;        // shelf gain, -60..+60 dB
    float q = 0.5f;             // quality of the low- and high-pass
    float a1 = 0.0f, a2 = 0.0f; // feedback coefficients (a0 = 1)
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f; // last two inputs
    float y1 = 0.0f, y2 = 0.0f; // last two outputs
    Kind kind = lowPass;
    float frequency = 12000.0f; // corner, Hz

private:
    void adoptSampleRate (int32_t newSampleRate) noexcept;
    [[nodiscard]] float effectiveFrequency() const noexcept;
    void computeCoefficientsAt (float cornerFrequency) noexcept;
    [[nodiscard]] bool hasStablePoles() const noexcept;
    [[nodiscard]] float shelfGain() const noexcept;
    void setPass (float k, bool isLowPass) noexcept;
    void setShelf (float k, bool isLowShelf) noexcept;
    void setIdentity() noexcept;
};
} // namespace corvalune
