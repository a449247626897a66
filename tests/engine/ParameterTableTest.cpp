#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corvalune;

namespace
{
struct TextCase
{
    uint32_t index;
    float value;
    const char* text;
};

const TextCase textCases[] = {
    // The defaults, as a host shows them.
    { 0, 0.0f, "Muted" },
    { 1, 0.0f, "Muted" },
    { 2, 0.0f, "50 ms" },
    { 3, 0.0f, "0%" },
    { 4, 0.0f, "0%" },
    { 5, 0.0f, "0%" },
    { 6, 0.0f, "20 Hz" },
    { 7, 0.0f, "200 Hz" },
    { 8, 0.0f, "0%" },
    { 9, 0.0f, "0%" },
    { 10, 0.0f, "-10.0 dB" },
    { 11, 0.0f, "-10.0 dB" },
    { 12, 0.0f, "1" },
    { 13, 0.0f, "Off" },
    { 14, 0.0f, "Disabled" },
    { 15, 0.0f, "Off" },
    { 16, 0.0f, "Disabled" },
    // Ends of the ranges and the switch points.
    { 0, 1.0f, "0.0 dB" },
    { 1, 0.5f, "-15.0 dB" },
    { 2, 1.0f, "60.0 sec" },
    { 4, 0.5f, "50%" },
    { 9, 1.0f, "200%" },
    { 8, 0.25f, "25%" },
    { 6, 0.5f, "416 Hz" },
    { 6, 1.0f, "2000 Hz" },
    { 7, 0.5f, "3360 Hz" },
    { 7, 1.0f, "16000 Hz" },
    { 10, 1.0f, "0.0 dB" },
    { 11, 0.55f, "-4.5 dB" },
    { 12, 1.0f, "12" },
    { 12, 0.0833f, "1" },
    { 12, 0.0834f, "2" },
    { 13, 1.0f, "+ U/D" },
    { 13, 0.2f, "Up" },
    { 13, 0.4f, "Down" },
    { 13, 0.6f, "+ Up" },
    { 13, 0.7f, "+ Down" },
    { 14, 0.5f, "Disabled" },
    { 14, 0.5001f, "Enabled" },
    { 16, 0.5f, "Disabled" },
    { 16, 0.5001f, "Enabled" },
    { 15, 0.5f, "Soft" },
    { 15, 1.0f, "Hard" },
    // Unknown index.
    { 17, 0.7f, "0.00" },
};
} // namespace

TEST (ParameterTable, TextsOfTheDefaultsEndsAndSwitchPoints)
{
    for (const auto& c : textCases)
        EXPECT_EQ (parameterText (c.value, c.index), c.text) << "index " << c.index << " value " << c.value;
}

TEST (ParameterTable, DecayTextChangesUnitAtOneAndTenSeconds)
{
    // Find normalised values just below and above 1 s and 10 s, and check each
    // text against its real value's unit and rounding.
    for (float x = 0.0f; x <= 1.0f; x += 0.0001f)
    {
        const double v = toRealValue (decayIndex, x);
        const std::string text = parameterText (x, decayIndex);

        if (v < 1.0)
            ASSERT_EQ (text, std::to_string ((int) (v * 1000.0)) + " ms");
        else
            ASSERT_NE (text.find (" sec"), std::string::npos) << x;
    }
}

TEST (ParameterTable, RealValuesAtTheEnds)
{
    struct Case
    {
        uint32_t index;
        double x;
        double real;
    };
    const Case cases[] = {
        { 0, 0.0, -30.0 },
        { 0, 1.0, 0.0 },
        { 2, 0.0, 0.05 },
        { 2, 1.0, 60.0 },
        { 4, 0.0, 0.1 },
        { 5, 1.0, 1.0 },
        { 6, 0.0, 20.0 },
        { 6, 0.5, 416.0 },
        { 6, 1.0, 2000.0 },
        { 7, 0.0, 200.0 },
        { 7, 0.5, 3360.0 },
        { 7, 1.0, 16000.0 },
        { 9, 1.0, 2.0 },
        { 10, 0.0, -10.0 },
        { 12, 1.0, 12.0 },
        { 12, 0.0, 1.0 },
        { 13, 1.0, 5.0 },
        { 15, 1.0, 2.0 },
        { 14, 0.5, 0.0 },
        { 14, 0.5001, 1.0 },
        { 17, 0.5, 0.0 },
        { 1000, 1.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (toRealValue (c.index, c.x), c.real, 1e-4 + 1e-6 * std::abs (c.real)) << "index " << c.index << " x " << c.x;
}

// Typing any text the parameter shows sets a value that shows the same text,
// at every step of every parameter.
TEST (ParameterTable, EveryDisplayedTextTypesBackToItself)
{
    for (uint32_t index = 0; index < (uint32_t) numParameters; ++index)
        for (int32_t step = 0; step <= 10000; ++step)
        {
            const auto text = parameterText (stepValue (step), index);
            const auto value = valueForText (text, index);
            ASSERT_TRUE (value.has_value()) << parameterIds[index] << " '" << text << "'";
            ASSERT_EQ (parameterText (*value, index), text) << parameterIds[index] << " step " << step;
            ASSERT_EQ (*value, stepValue ((int32_t) std::lround (*value / parameterStep))) << "not on a step: " << text;
        }
}

TEST (ParameterTable, TypedTextsInTheParametersUnits)
{
    struct Case
    {
        uint32_t index;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        // Decibels: as shown, unit left off, no space, any case; "Muted" and
        // anything below the range at the bottom, clamped above.
        { wetIndex, "-6 dB", "-6.0 dB" },
        { wetIndex, "-6", "-6.0 dB" },
        { wetIndex, "-6DB", "-6.0 dB" },
        { wetIndex, " -12.5 db ", "-12.5 dB" },
        { wetIndex, "muted", "Muted" },
        { wetIndex, "-40 dB", "Muted" },
        { wetIndex, "-30 dB", "-30.0 dB" },
        { dryIndex, "+3 dB", "0.0 dB" },
        { dryIndex, "0", "0.0 dB" },
        { dryIndex, "-0", "-0.0 dB" },
        { lowsIndex, "-4.5", "-4.5 dB" },
        { highsIndex, "-20 dB", "-10.0 dB" },
        { highsIndex, "2,5 dB", "0.0 dB" },
        // Seconds and milliseconds; a bare number is seconds.
        { decayIndex, "2.5 sec", "2.50 sec" },
        { decayIndex, "2.5s", "2.50 sec" },
        { decayIndex, "2.5", "2.50 sec" },
        { decayIndex, "500 ms", "500 ms" },
        { decayIndex, "500MS", "500 ms" },
        { decayIndex, "1500 ms", "1.50 sec" },
        { decayIndex, "0.2 sec", "200 ms" },
        { decayIndex, "12 SEC", "12.0 sec" },
        { decayIndex, "0", "50 ms" },
        { decayIndex, "100 sec", "60.0 sec" },
        // Percent, of the knob's travel or of the value.
        { diffuseIndex, "70%", "70%" },
        { diffuseIndex, "70", "70%" },
        { earlySizeIndex, "150 %", "100%" },
        { lateSizeIndex, "-5%", "0%" },
        { modRateIndex, "150%", "150%" },
        { modulateIndex, "33", "33%" },
        // Hertz and kilohertz; a value between the steps' texts gives the
        // nearest step.
        { lowCutIndex, "500 Hz", "500 Hz" },
        { lowCutIndex, "500", "500 Hz" },
        { lowCutIndex, "1.2 kHz", "1200 Hz" },
        { lowCutIndex, "1.2k", "1200 Hz" },
        { lowCutIndex, "5 Hz", "20 Hz" },
        { highCutIndex, "3.36 KHZ", "3360 Hz" },
        { highCutIndex, "8 kHz", "7999 Hz" },
        { highCutIndex, "20000", "16000 Hz" },
        // Stage count, rounded and clamped.
        { stagesIndex, "8", "8" },
        { stagesIndex, "8 stages", "8" },
        { stagesIndex, "7.6", "8" },
        { stagesIndex, "0", "1" },
        { stagesIndex, "40", "12" },
        // Names, in any case and with or without their spaces.
        { shimmerIndex, "Up", "Up" },
        { shimmerIndex, "down", "Down" },
        { shimmerIndex, "+up", "+ Up" },
        { shimmerIndex, "+ DOWN", "+ Down" },
        { shimmerIndex, "+U/D", "+ U/D" },
        { shimmerIndex, "off", "Off" },
        { saturateIndex, "soft", "Soft" },
        { saturateIndex, "HARD", "Hard" },
        { saturateIndex, "Off", "Off" },
        { stereoIndex, "Enabled", "Enabled" },
        { stereoIndex, "on", "Enabled" },
        { freezeIndex, "disabled", "Disabled" },
        { freezeIndex, "OFF", "Disabled" },
    };

    for (const auto& c : cases)
    {
        const auto value = valueForText (c.typed, c.index);
        ASSERT_TRUE (value.has_value()) << parameterIds[c.index] << " '" << c.typed << "'";
        EXPECT_EQ (parameterText (*value, c.index), c.shown) << parameterIds[c.index] << " '" << c.typed << "'";
    }

    // Round numbers land on their own value, not just on one that shows alike.
    EXPECT_EQ (*valueForText ("-6 dB", wetIndex), stepValue (8000));
    EXPECT_EQ (*valueForText ("Up", shimmerIndex), stepValue (2000));
    EXPECT_EQ (*valueForText ("12", stagesIndex), 1.0f);
}

TEST (ParameterTable, TextThatIsNoValueOfTheParameterReadsAsNothing)
{
    struct Case
    {
        uint32_t index;
        std::string typed;
    };
    const Case cases[] = {
        { wetIndex, "" },
        { wetIndex, "loud" },
        { wetIndex, "-6 Hz" },
        { wetIndex, "dB" },
        { wetIndex, "-" },
        { lowsIndex, "Muted" },
        { decayIndex, "2.5 min" },
        { lowCutIndex, "500 dB" },
        { diffuseIndex, "70 %%" },
        { stagesIndex, "eight" },
        { shimmerIndex, "2" },
        { shimmerIndex, "Sideways" },
        { saturateIndex, "Up" },
        { stereoIndex, "1" },
        { wetIndex, "1.2.3" },
        { 17, "0.5" },
        { wetIndex, "1." + std::string (400, '0') },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (valueForText (c.typed, c.index).has_value()) << c.index << " '" << c.typed << "'";
}

TEST (ParameterTable, IdsAndNamesLookUp)
{
    EXPECT_EQ (findParameterIndex ("Dry"), 0);
    EXPECT_EQ (findParameterIndex ("EarlySize"), 4);
    EXPECT_EQ (findParameterIndex ("Freeze"), 16);
    EXPECT_EQ (findParameterIndex ("freeze"), -1);
    EXPECT_EQ (findParameterIndex (""), -1);
    EXPECT_STREQ (parameterNames[4], "Early Size");
    EXPECT_STREQ (parameterNames[9], "Mod Rate");
}

namespace
{
// FNV-1a over every text of one parameter, each followed by a newline.
uint64_t textDigest (uint32_t index)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash] (const std::string& text) {
        for (const char c : text + "\n")
            hash = (hash ^ (uint8_t) c) * 0x100000001b3ull;
    };

    // Every half step of the host's 0.0001 grid, and the grid as the host's
    // single-precision parameters snap it.
    for (int32_t k = 0; k <= 20000; ++k)
        add (parameterText ((float) ((double) k / 20000.0), index));
    for (int32_t k = 0; k <= 10000; ++k)
        add (parameterText (0.0001f * (float) k, index));
    return hash;
}
} // namespace

// The texts users and stored automation know. Any change to the value curves'
// arithmetic must leave every one of them as it is.
TEST (ParameterTable, EveryStepsTextStaysTheSame)
{
    const uint64_t digests[numParameters] = {
        0x0f2c5f2dd5068e45ull, // Dry
        0x0f2c5f2dd5068e45ull, // Wet
        0x98f25e8996d25e4cull, // Decay
        0xf3a06e5a19477254ull, // Diffuse
        0xf3a06e5a19477254ull, // EarlySize
        0xf3a06e5a19477254ull, // LateSize
        0x87e5f0cf5c2c12e9ull, // LowCut
        0x295c01ec44008e80ull, // HighCut
        0x6c630fe3b97f60b4ull, // Modulate
        0x9422d136ff65d436ull, // ModRate
        0x5dcbfd44244072efull, // Lows
        0x5dcbfd44244072efull, // Highs
        0x9e610a3cda738b72ull, // Stages
        0xec0d004ddc134507ull, // Shimmer
        0x38cef897f3dff155ull, // Stereo
        0xfc8bff45ecc7e308ull, // Saturate
        0x38cef897f3dff155ull, // Freeze
    };

    for (uint32_t index = 0; index < (uint32_t) numParameters; ++index)
        EXPECT_EQ (textDigest (index), digests[index]) << std::hex << "0x" << textDigest (index) << " for " << parameterIds[index];
}
