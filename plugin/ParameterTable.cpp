#include "ParameterTable.h"

#include "../engine/Powers.h"

#include <cmath>
#include <cstdio>

namespace corvalune
{
const char* const parameterIds[numParameters] = {
    "Dry", "Wet", "Decay", "Diffuse", "EarlySize", "LateSize", "LowCut", "HighCut", "Modulate",
    "ModRate", "Lows", "Highs", "Stages", "Shimmer", "Stereo", "Saturate", "Freeze"
};

const char* const parameterNames[numParameters] = {
    "Dry", "Wet", "Decay", "Diffuse", "Early Size", "Late Size", "Low Cut", "High Cut", "Modulate",
    "Mod Rate", "Lows", "Highs", "Stages", "Shimmer", "Stereo", "Saturate", "Freeze"
};

namespace
{
    const char* const shimmerTexts[] = { "Off", "Up", "Down", "+ Up", "+ Down", "+ U/D" };
    const char* const saturateTexts[] = { "Off", "Soft", "Hard" };

    // The decay and cut-off curves are exponential in the normalised value and
    // are evaluated in single precision, as the stored presets were voiced with.
    double decaySeconds (double x) noexcept
    {
        const float a = (float) x;
        const float p = tenToTheFloat (3.0f * a);
        const float t = (p - 1.0f) * (float) (1.0 / 999.0);
        return (double) t * 59.95 + 0.05;
    }

    double cutoffHz (double x, float span, float lowest) noexcept
    {
        const float a = (float) x;
        const float t = (twoToTheFloat (4.0f * a) - 1.0f) * (float) (1.0 / 15.0);
        return (double) (t * span + lowest);
    }

    std::string fixed (double value, int decimals)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        return text;
    }

    std::string whole (double value)
    {
        return std::to_string ((long long) value);
    }

    std::string decibels (double value)
    {
        return fixed (value, 1) + " dB";
    }
} // namespace

double toRealValue (uint32_t index, double x) noexcept
{
    switch (index)
    {
        case dryIndex:
        case wetIndex:       return 30.0 * x - 30.0;
        case decayIndex:     return decaySeconds (x);
        case diffuseIndex:
        case modulateIndex:  return x;
        case earlySizeIndex:
        case lateSizeIndex:  return 0.9 * x + 0.1;
        case lowCutIndex:    return cutoffHz (x, 1980.0f, 20.0f);
        case highCutIndex:   return cutoffHz (x, 15800.0f, 200.0f);
        case modRateIndex:   return x + x;
        case lowsIndex:
        case highsIndex:     return 10.0 * x - 10.0;
        case stagesIndex:    return (double) (int32_t) (11.999 * x + 1.0);
        case shimmerIndex:   return (double) (int32_t) (5.999 * x);
        case stereoIndex:
        case freezeIndex:    return x > 0.5 ? 1.0 : 0.0;
        case saturateIndex:  return (double) (int32_t) (2.999 * x);
        default:             return 0.0;
    }
}

std::string parameterText (float x, uint32_t index)
{
    const double v = toRealValue (index, (double) x);

    switch (index)
    {
        case dryIndex:
        case wetIndex:
            return v <= -30.0 ? std::string ("Muted") : decibels (v);
        case decayIndex:
            if (v < 1.0)
                return whole (v * 1000.0) + " ms";
            return fixed (v, v < 10.0 ? 2 : 1) + " sec";
        case diffuseIndex:
        case earlySizeIndex:
        case lateSizeIndex:
            return whole ((double) (x * 100.0f)) + "%";
        case lowCutIndex:
        case highCutIndex:
            return whole (v) + " Hz";
        case modulateIndex:
        case modRateIndex:
            return whole (v * 100.0) + "%";
        case lowsIndex:
        case highsIndex:
            return decibels (v);
        case stagesIndex:
            return whole (v);
        case shimmerIndex:
            for (int mode = 0; mode < 6; ++mode)
                if (v == (double) mode)
                    return shimmerTexts[mode];
            return {};
        case stereoIndex:
        case freezeIndex:
            return v == 1.0 ? "Enabled" : "Disabled";
        case saturateIndex:
            for (int mode = 0; mode < 3; ++mode)
                if (v == (double) mode)
                    return saturateTexts[mode];
            return {};
        default:
            return fixed (v, 2);
    }
}

int32_t findParameterIndex (const std::string& id) noexcept
{
    for (int32_t i = 0; i < numParameters; ++i)
        if (id == parameterIds[i])
            return i;
    return -1;
}
} // namespace corvalune
