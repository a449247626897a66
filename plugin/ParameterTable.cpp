#include "ParameterTable.h"

#include "../engine/Powers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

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

// Basic Reverb, the factory preset an instance loads first: 0 dB dry, -3 dB
// wet, a 2.3 s decay, 88 Hz to 7.6 kHz, eight stages, the switches off. The
// values land on steps of 0.0001, where 0.6 would read 59%: the percentages
// sit one step up, so that they read 60%, 30% and 70%.
const float defaultValues[numParameters] = {
    // Dry   Wet   Decay  Diffuse EarlySize LateSize LowCut HighCut Modulate
    1.0f, 0.9f, 0.53f, 0.7f, 0.5f, 0.6001f, 0.15f, 0.75f, 0.3001f,
    // ModRate  Lows  Highs Stages Shimmer Stereo Saturate Freeze
    0.3501f, 0.9f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f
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
        case wetIndex: return 30.0 * x - 30.0;
        case decayIndex: return decaySeconds (x);
        case diffuseIndex:
        case modulateIndex: return x;
        case earlySizeIndex:
        case lateSizeIndex: return 0.9 * x + 0.1;
        case lowCutIndex: return cutoffHz (x, 1980.0f, 20.0f);
        case highCutIndex: return cutoffHz (x, 15800.0f, 200.0f);
        case modRateIndex: return x + x;
        case lowsIndex:
        case highsIndex: return 10.0 * x - 10.0;
        case stagesIndex: return (double) (int32_t) (11.999 * x + 1.0);
        case shimmerIndex: return (double) (int32_t) (5.999 * x);
        case stereoIndex:
        case freezeIndex: return x > 0.5 ? 1.0 : 0.0;
        case saturateIndex: return (double) (int32_t) (2.999 * x);
        default: return 0.0;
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

float stepValue (int32_t step) noexcept
{
    return std::clamp (parameterStep * (float) step, 0.0f, 1.0f);
}

namespace
{
    constexpr int32_t lastStep = 10000;

    // How a parameter's display text reads back: a number in its display
    // unit (decibels, seconds, percent, hertz, stages) or one of its names.
    enum class TextKind
    {
        mutedDecibels,
        decibels,
        seconds,
        percentOfNormalised,
        percentOfReal,
        hertz,
        stages,
        shimmerModes,
        saturateModes,
        switches,
        none
    };

    TextKind kindOf (uint32_t index) noexcept
    {
        switch (index)
        {
            case dryIndex:
            case wetIndex: return TextKind::mutedDecibels;
            case lowsIndex:
            case highsIndex: return TextKind::decibels;
            case decayIndex: return TextKind::seconds;
            case diffuseIndex:
            case earlySizeIndex:
            case lateSizeIndex: return TextKind::percentOfNormalised;
            case modulateIndex:
            case modRateIndex: return TextKind::percentOfReal;
            case lowCutIndex:
            case highCutIndex: return TextKind::hertz;
            case stagesIndex: return TextKind::stages;
            case shimmerIndex: return TextKind::shimmerModes;
            case saturateIndex: return TextKind::saturateModes;
            case stereoIndex:
            case freezeIndex: return TextKind::switches;
            default: return TextKind::none;
        }
    }

    // Lower case, without spaces: "+ U/D", "+u/d" and "+ u / d" read alike.
    std::string folded (const std::string& text)
    {
        std::string result;
        for (const char c : text)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                result += (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
        return result;
    }

    struct Number
    {
        double value;
        std::string unit; // what follows the number
    };

    // A decimal number (sign, digits, one point or comma) and the rest of the
    // text. Read here rather than by the C library, whose decimal point
    // follows the host's locale.
    std::optional<Number> leadingNumber (const std::string& text)
    {
        size_t i = 0;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;

        double value = 0.0, scale = 1.0;
        bool anyDigit = false, fraction = false;

        for (; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c >= '0' && c <= '9')
            {
                anyDigit = true;
                value = value * 10.0 + (c - '0');
                if (fraction)
                    scale *= 10.0;
            }
            else if ((c == '.' || c == ',') && ! fraction)
                fraction = true;
            else
                break;
        }

        if (! anyDigit)
            return std::nullopt;

        value /= scale;
        return Number { negative ? -value : value, text.substr (i) };
    }

    // The factor from a typed unit to the display unit, or nothing for a
    // unit this kind does not take. No unit means the display unit.
    std::optional<double> unitFactor (TextKind kind, const std::string& unit)
    {
        struct Unit
        {
            TextKind kind;
            const char* name;
            double factor;
        };
        static const Unit units[] = {
            { TextKind::mutedDecibels, "db", 1.0 },
            { TextKind::decibels, "db", 1.0 },
            { TextKind::seconds, "sec", 1.0 },
            { TextKind::seconds, "s", 1.0 },
            { TextKind::seconds, "ms", 0.001 },
            { TextKind::percentOfNormalised, "%", 1.0 },
            { TextKind::percentOfReal, "%", 1.0 },
            { TextKind::hertz, "hz", 1.0 },
            { TextKind::hertz, "khz", 1000.0 },
            { TextKind::hertz, "k", 1000.0 },
            { TextKind::stages, "stages", 1.0 },
            { TextKind::stages, "stage", 1.0 },
        };

        if (unit.empty())
            return 1.0;

        for (const auto& u : units)
            if (u.kind == kind && unit == u.name)
                return u.factor;

        return std::nullopt;
    }

    // The number a text shows, in the display unit; "Muted" is below every
    // number, so that "-30.0 dB" and "Muted" stay apart.
    std::optional<double> numberOf (const std::string& foldedText, TextKind kind)
    {
        if (kind == TextKind::mutedDecibels && foldedText == "muted")
            return -std::numeric_limits<double>::infinity();

        const auto number = leadingNumber (foldedText);
        if (! number)
            return std::nullopt;

        const auto factor = unitFactor (kind, number->unit);
        if (! factor)
            return std::nullopt;

        const double value = number->value * *factor;
        if (std::isnan (value)) // a run of digits too long for a double
            return std::nullopt;

        // "-0.0 dB" is shown just below 0 dB: minus zero sorts below zero.
        if (value == 0.0 && std::signbit (value))
            return -std::numeric_limits<double>::denorm_min();
        return value;
    }

    // The unrounded number behind a step's text, in the display unit; it
    // rises with the step.
    double displayValue (uint32_t index, TextKind kind, int32_t step)
    {
        const float x = stepValue (step);
        if (kind == TextKind::percentOfNormalised)
            return (double) (x * 100.0f);

        const double v = toRealValue (index, (double) x);
        return kind == TextKind::percentOfReal ? v * 100.0 : v;
    }

    // The number a step's text shows.
    double shownNumber (uint32_t index, TextKind kind, int32_t step)
    {
        return *numberOf (folded (parameterText (stepValue (step), index)), kind);
    }

    // The first step from which f (step) holds, for an f that holds from
    // some step on; lastStep + 1 when it never does.
    template <typename Predicate>
    int32_t firstStepWhere (Predicate f)
    {
        int32_t low = 0, high = lastStep + 1;
        while (low < high)
        {
            const int32_t middle = (low + high) / 2;
            if (f (middle))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    // A typed number in the display unit: of the steps whose text shows it
    // (preferring those whose text is the typed one, as "10.0 sec" and
    // "10.00 sec" show the same number), the one nearest to it, so that
    // typed "-6 dB" lands on -6.0 dB, not on -6.04 dB; the nearest step when
    // no text shows it.
    int32_t stepForNumber (uint32_t index, TextKind kind, double number, const std::string& typed)
    {
        if (number < displayValue (index, kind, 0))
            return 0;

        const auto distance = [&] (int32_t s) { return std::abs (displayValue (index, kind, s) - number); };

        const auto first = firstStepWhere ([&] (int32_t s) { return shownNumber (index, kind, s) >= number; });
        const auto end = firstStepWhere ([&] (int32_t s) { return shownNumber (index, kind, s) > number; });

        if (first < end)
        {
            bool typedTextSeen = false;
            for (auto s = first; s < end && ! typedTextSeen; ++s)
                typedTextSeen = folded (parameterText (stepValue (s), index)) == typed;

            int32_t best = -1;
            for (auto s = first; s < end; ++s)
                if ((! typedTextSeen || folded (parameterText (stepValue (s), index)) == typed)
                    && (best < 0 || distance (s) < distance (best)))
                    best = s;
            return best;
        }

        const auto above = firstStepWhere ([&] (int32_t s) { return displayValue (index, kind, s) >= number; });
        if (above > lastStep)
            return lastStep;
        return above > 0 && distance (above - 1) < distance (above) ? above - 1 : above;
    }

    // The step for entry `choice` of `count` choices: evenly spread over the
    // range, as the factory presets set them, which lies inside each
    // choice's own span of values.
    float choiceValue (int32_t choice, int32_t count) noexcept
    {
        return stepValue ((int32_t) std::lround ((double) choice * lastStep / (count - 1)));
    }

    std::optional<float> namedChoice (const std::string& foldedText, const char* const* names, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            if (foldedText == folded (names[i]))
                return choiceValue (i, count);
        return std::nullopt;
    }

    std::optional<float> switchValue (const std::string& foldedText)
    {
        if (foldedText == "enabled" || foldedText == "on")
            return 1.0f;
        if (foldedText == "disabled" || foldedText == "off")
            return 0.0f;
        return std::nullopt;
    }

    constexpr int32_t fewestStages = 1;
    constexpr int32_t mostStages = 12;

    std::optional<float> stagesValue (const std::string& foldedText)
    {
        const auto number = numberOf (foldedText, TextKind::stages);
        if (! number)
            return std::nullopt;

        const auto stages = std::clamp (std::round (*number), (double) fewestStages, (double) mostStages);
        return choiceValue ((int32_t) stages - fewestStages, mostStages - fewestStages + 1);
    }
} // namespace

std::optional<float> valueForText (const std::string& text, uint32_t index)
{
    const auto kind = kindOf (index);
    const auto foldedText = folded (text);

    switch (kind)
    {
        case TextKind::shimmerModes: return namedChoice (foldedText, shimmerTexts, 6);
        case TextKind::saturateModes: return namedChoice (foldedText, saturateTexts, 3);
        case TextKind::switches: return switchValue (foldedText);
        case TextKind::stages: return stagesValue (foldedText);
        case TextKind::none: return std::nullopt;
        default: break;
    }

    const auto number = numberOf (foldedText, kind);
    if (! number)
        return std::nullopt;

    return stepValue (stepForNumber (index, kind, *number, foldedText));
}

int32_t findParameterIndex (const std::string& id) noexcept
{
    for (int32_t i = 0; i < numParameters; ++i)
        if (id == parameterIds[i])
            return i;
    return -1;
}
} // namespace corvalune
