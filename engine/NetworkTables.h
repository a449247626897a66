#pragma once

namespace corvalune
{
// The voicing of the reverb: delay times (ms) and modulation rates (Hz) of the
// twelve diffusers, the four tank allpass slots that carry settings, and the
// four tank lines. Diffusers 5..11 are deliberately unmodulated.
struct NetworkTables
{
    float diffuserTimesMs[12] = { 56.797f, 59.12f, 65.1785f, 67.324f, 69.7954f, 72.55f,
                                  75.6531f, 80.804f, 83.157f, 86.45f, 90.234f, 96.194f };
    float tankAllpassTimesMs[4] = { 70.312f, 78.5123f, 87.9312f, 92.1576f };
    float lineTimesMs[4] = { 73.459f, 95.961f, 104.1248f, 117.934f };
    float diffuserRatesHz[12] = { 0.65f, 0.85f, 0.95f, 1.15f, 1.45f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float tankAllpassRatesHz[4] = { 0.62f, 0.74f, 0.82f, 0.86f };
    float lineRatesHz[4] = { 0.47f, 0.53f, 0.59f, 0.61f };
};

// Modulation depths in samples at full "Modulate".
constexpr float allpassDepthSamples = 60.0f;
constexpr float firstLineDepthSamples = 200.0f;
constexpr float otherLineDepthSamples = 25.0f;

constexpr float diffuserCoefficient = 0.73f;
} // namespace corvalune
