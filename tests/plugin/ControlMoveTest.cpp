#include "CrackleMeter.h"
#include "ProcessorTestSupport.h"
#include "tools/render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace testsupport;

// Every control ridden while music plays: a jump and a hand's sweep, on a
// held tone and on plucks. A move may add at most 6 dB to the band above
// 10 kHz over the louder of the two renders held still at the old and at the
// new value (or stay below -80 dBFS), both around the move and over the
// second after it, when the crackle of a size change would still circulate in
// the tank.
//
// A size move may not dip the stereo level more than 3 dB below the renders
// held still at the values it passes through: a jump in 100 ms windows, a
// sweep over its whole length. A tone through the modulated tank fades in and
// out by itself, so in short windows a sweep has no reference: the render held
// at its middle value dips 9.8 dB below those at its ends in 50 ms windows.
namespace
{
constexpr double rate = 48000.0;
constexpr int moveStart = 96000; // 2 s in: the tank is full
constexpr int sweepSteps = 100;  // over 2 s
constexpr int sweepStep = 960;
constexpr int length = moveStart + sweepSteps * sweepStep + 60000;

struct ControlMove
{
    const char* name;
    int index;
    float from, jumpTo, sweepTo; // normalised
    bool isSize;
};

// "Basic Reverb" with Dry muted, Wet at 0 dB, a middling decay.
constexpr float basis[corvalune::numParameters] = { 0.0f, 1.0f, 0.5f, 0.7f, 0.5f, 0.6f, 0.15f, 0.75f, 0.3f,
                                                    0.35f, 0.9f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f };

juce::AudioBuffer<float> tone()
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, 0.25f * (float) std::sin (2.0 * 3.14159265358979323846 * 330.0 * i / rate));
    return buffer;
}

// Tones plucked every 250 ms, 220 to 550 Hz, with a 2 ms attack and a 60 ms decay.
juce::AudioBuffer<float> plucks()
{
    juce::AudioBuffer<float> buffer (2, length);
    const int period = (int) (0.25 * rate);
    for (int i = 0; i < length; ++i)
    {
        const int note = i / period, t = i % period;
        const double frequency = 220.0 + 110.0 * (note % 4);
        const double envelope = std::min (1.0, t / (0.002 * rate)) * std::exp (-t / (0.06 * rate));
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float) (0.5 * envelope * std::sin (2.0 * 3.14159265358979323846 * frequency * t / rate)));
    }
    return buffer;
}

juce::AudioBuffer<float> render (const ControlMove& c, const juce::AudioBuffer<float>& input, float held,
                                 std::vector<OfflineRenderer::Change> changes)
{
    auto processor = makeProcessor();
    for (int index = 0; index < corvalune::numParameters; ++index)
        setParameter (*processor, index, index == c.index ? held : basis[index]);

    OfflineRenderer renderer;
    renderer.sampleRate = rate;
    renderer.changes = std::move (changes);
    return renderer.render (*processor, input, 0);
}

struct Window
{
    const char* name;
    int from, to;
};

double crackleDb (const juce::AudioBuffer<float>& output, const Window& w)
{
    const CrackleMeter meter (rate);
    double peak = -300.0;
    for (int channel = 0; channel < 2; ++channel)
        peak = std::max (peak, CrackleMeter::peakDb (meter.highBand (output.getReadPointer (channel), length), w.from, w.to));
    return peak;
}

// The stereo level (both channels' power) between two samples, in dB.
double levelDb (const juce::AudioBuffer<float>& b, int from, int to)
{
    double power = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        power += 0.5 * std::pow ((double) b.getRMSLevel (channel, from, to - from), 2.0);
    return 10.0 * std::log10 (power + 1.0e-30);
}

// How far `moved` falls below the quietest of the held renders, in dB (0 or
// less): in 100 ms windows every 10 ms, or over the whole window at once.
double dipDb (const juce::AudioBuffer<float>& moved, const std::vector<juce::AudioBuffer<float>>& held, const Window& w,
              bool inShortWindows)
{
    const int span = inShortWindows ? (int) (0.1 * rate) : w.to - w.from;
    double dip = 0.0;
    for (int start = w.from; start + span <= w.to; start += std::max (1, span / 10))
    {
        double quietest = 1.0e300;
        for (const auto& h : held)
            quietest = std::min (quietest, levelDb (h, start, start + span));
        dip = std::min (dip, levelDb (moved, start, start + span) - quietest);
    }
    return dip;
}

class ControlMoveTest : public ::testing::TestWithParam<ControlMove>
{
};

TEST_P (ControlMoveTest, RidingItAddsNoCrackle)
{
    const auto& c = GetParam();
    const int jumpEnd = moveStart, sweepEnd = moveStart + (sweepSteps - 1) * sweepStep;

    std::vector<OfflineRenderer::Change> sweep;
    for (int k = 0; k < sweepSteps; ++k)
        sweep.push_back ({ moveStart + k * sweepStep, c.index, c.from + (c.sweepTo - c.from) * (float) (k + 1) / sweepSteps });

    const std::pair<const char*, juce::AudioBuffer<float>> signals[] = { { "tone", tone() }, { "plucks", plucks() } };
    for (const auto& [signalName, input] : signals)
    {
        // Renders held still at the values a move passes through, the last at
        // its end: for a sweep of a size, eight steps of the way.
        const auto heldOnTheWay = [&] (float to, int steps) {
            std::vector<juce::AudioBuffer<float>> held;
            for (int k = 0; k <= steps; ++k)
                held.push_back (render (c, input, c.from + (to - c.from) * (float) k / (float) steps, {}));
            return held;
        };

        const struct
        {
            const char* name;
            juce::AudioBuffer<float> moved;
            std::vector<juce::AudioBuffer<float>> heldOnTheWay;
            int lastChange;
        } moves[] = {
            { "jump", render (c, input, c.from, { { moveStart, c.index, c.jumpTo } }), heldOnTheWay (c.jumpTo, 1), jumpEnd },
            { "sweep", render (c, input, c.from, sweep), heldOnTheWay (c.sweepTo, c.isSize ? 8 : 1), sweepEnd },
        };
        const auto& heldFrom = moves[0].heldOnTheWay.front();

        for (const auto& move : moves)
        {
            const Window windows[] = { { "around", moveStart - 2400, move.lastChange + 4800 },
                                       { "after", move.lastChange + 4800, move.lastChange + 52800 } };
            for (const auto& w : windows)
            {
                const double moved = crackleDb (move.moved, w);
                const double held = std::max (crackleDb (heldFrom, w), crackleDb (move.heldOnTheWay.back(), w));
                std::printf ("[ move     ] %-9s %-5s %-6s %-6s %6.1f dBFS, held %6.1f, added %+5.1f dB\n", c.name, move.name,
                             signalName, w.name, moved, held, moved - held);
                EXPECT_TRUE (moved <= held + 6.0 || moved < -80.0)
                    << c.name << " " << move.name << " on " << signalName << ", " << w.name << ": " << moved << " dBFS against "
                    << held;
            }

            if (c.isSize)
            {
                const bool isJump = move.heldOnTheWay.size() == 2;
                const Window w { "level", moveStart, move.lastChange + 48000 };
                const double inWindows = dipDb (move.moved, move.heldOnTheWay, w, true);
                const double overall = dipDb (move.moved, move.heldOnTheWay, w, false);
                std::printf ("[ move     ] %-9s %-5s %-6s level dip %.1f dB in 100 ms windows, %.1f dB overall\n", c.name,
                             move.name, signalName, inWindows, overall);
                EXPECT_GE (isJump ? inWindows : overall, -3.0) << c.name << " " << move.name << " on " << signalName;
            }
        }
    }
}

// A preset load or state restore while the tone plays: the old tail fades
// out, the reverb is cleared, and the new one starts from silence, all
// without a click; also when the state switches Stereo, which the same clear
// serves.
TEST (ControlMove, ARestoreWhileAudioPlaysAddsNoCrackle)
{
    for (const ControlMove& change : { ControlMove { "LateSize", 5, 0.6f, 0.3f, 0.3f, true },
                                       ControlMove { "Stereo", 14, 0.0f, 1.0f, 1.0f, false } })
    {
        const auto input = tone();
        const int restoreAt = moveStart / 512 * 512; // a host block's start
        const auto renderRestoring = [&]() {
            auto processor = makeProcessor();
            for (int index = 0; index < corvalune::numParameters; ++index)
                setParameter (*processor, index, index == change.index ? change.from : basis[index]);
            processor->setRateAndBufferSizeDetails (rate, 512);
            processor->prepareToPlay (rate, 512);

            auto source = makeProcessor();
            for (int index = 0; index < corvalune::numParameters; ++index)
                setParameter (*source, index, index == change.index ? change.jumpTo : basis[index]);
            juce::MemoryBlock state;
            source->getStateInformation (state);

            juce::AudioBuffer<float> output (input);
            juce::MidiBuffer midi;
            for (int start = 0; start < length; start += 512)
            {
                if (start == restoreAt)
                    processor->setStateInformation (state.getData(), (int) state.getSize());
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
                processor->processBlock (block, midi);
            }
            return output;
        };

        const auto restored = renderRestoring();
        const auto heldFrom = render (change, input, change.from, {});
        const auto heldTo = render (change, input, change.jumpTo, {});
        const Window windows[] = { { "around", restoreAt - 2400, restoreAt + 4800 }, { "after", restoreAt + 4800, restoreAt + 52800 } };
        for (const auto& w : windows)
        {
            const double moved = crackleDb (restored, w);
            const double held = std::max (crackleDb (heldFrom, w), crackleDb (heldTo, w));
            std::printf ("[ move     ] restore %-9s tone %-6s %6.1f dBFS, held %6.1f, added %+5.1f dB\n", change.name, w.name, moved, held,
                         moved - held);
            EXPECT_TRUE (moved <= held + 6.0 || moved < -80.0) << change.name << ", " << w.name << ": " << moved << " dBFS against " << held;
        }
    }
}

// A drum loop at 120 BPM: a kick on every beat (a falling 50..110 Hz sine),
// a snare on the off-beats (a 190 Hz body and noise), closed hats on the
// eighths (high-passed noise, as a difference of neighbours).
juce::AudioBuffer<float> drums()
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (3);
    const int beat = (int) (0.5 * rate);
    double previousNoise = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const int inBeat = i % beat, inEighth = i % (beat / 2);
        const double t = inBeat / rate, te = inEighth / rate;
        const double noise = random.nextFloat() * 2.0 - 1.0;
        const double kick = std::sin (2.0 * 3.14159265358979323846 * (50.0 * t + 60.0 * 0.03 * (1.0 - std::exp (-t / 0.03))))
                            * std::exp (-t / 0.12);
        const bool snareBeat = (i / beat) % 2 == 1;
        const double snare = snareBeat ? (0.5 * std::sin (2.0 * 3.14159265358979323846 * 190.0 * t) + 0.5 * noise) * std::exp (-t / 0.08)
                                       : 0.0;
        const double hat = (noise - previousNoise) * 0.25 * std::exp (-te / 0.02);
        previousNoise = noise;
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float) (0.4 * kick + 0.3 * snare + 0.2 * hat));
    }
    return buffer;
}

// A pad: a minor chord of slightly detuned sines, swelling slowly.
juce::AudioBuffer<float> pad()
{
    juce::AudioBuffer<float> buffer (2, length);
    const double notes[] = { 220.0, 261.63, 329.63, 440.0 };
    for (int i = 0; i < length; ++i)
    {
        double x = 0.0;
        for (const double f : notes)
            for (const double detune : { 0.997, 1.003 })
                x += std::sin (2.0 * 3.14159265358979323846 * f * detune * i / rate);
        const double swell = 0.75 + 0.25 * std::sin (2.0 * 3.14159265358979323846 * 0.3 * i / rate);
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float) (0.04 * swell * x));
    }
    return buffer;
}

struct SizeRide
{
    const char* name;
    int index;
    double depth; // normalised, around 0.5
    double hertz;
    bool triangle; // a triangle wiggle 0.5 -+ depth, else a sine
};

class SizeRideTest : public ::testing::TestWithParam<SizeRide>
{
};

// A size ridden by an LFO, one change per 512-sample block for 2 s, may bend
// the pitch as a tape delay does, but keeps its level: the mean wet level of
// the ride stays within 1.5 dB of the render held at the middle value, on
// drums and on a pad; a triangle wiggle dips no more than 3 dB below the
// renders held at the values on its way, in 100 ms windows. And it adds no
// crackle, as a jump or a sweep adds none.
TEST_P (SizeRideTest, ItKeepsItsLevelAndAddsNoCrackle)
{
    const auto& r = GetParam();
    const ControlMove c { r.name, r.index, 0.5f, 0.5f, 0.5f, true };
    const int rideEnd = moveStart + 2 * (int) rate;

    std::vector<OfflineRenderer::Change> ride;
    for (int start = moveStart / 512 * 512; start < rideEnd; start += 512)
    {
        const double phase = r.hertz * (start - moveStart) / rate;
        const double shape = r.triangle ? 4.0 * std::abs (phase - std::floor (phase + 0.5)) - 1.0
                                        : std::sin (2.0 * 3.14159265358979323846 * phase);
        ride.push_back ({ start, r.index, (float) (0.5 + r.depth * shape) });
    }

    const std::pair<const char*, juce::AudioBuffer<float>> signals[] = { { "drums", drums() }, { "pad", pad() } };
    for (const auto& [signalName, input] : signals)
    {
        const auto moved = render (c, input, 0.5f, ride);
        std::vector<juce::AudioBuffer<float>> held;
        for (int k = 0; k <= 8; ++k)
            held.push_back (render (c, input, (float) (0.5 - r.depth + 2.0 * r.depth * k / 8.0), {}));
        const auto& middle = held[4];

        const Window w { "ride", moveStart, rideEnd };
        const double mean = levelDb (moved, w.from, w.to) - levelDb (middle, w.from, w.to);
        const double inWindows = dipDb (moved, held, w, true);
        std::printf ("[ ride     ] %-9s %-9s %-6s mean level %+.1f dB against the middle, dip %.1f dB in 100 ms windows\n", r.name,
                     r.triangle ? "wiggle" : (r.depth < 0.15 ? "lfo slow" : "lfo fast"), signalName, mean, inWindows);
        EXPECT_LE (std::abs (mean), 1.5) << r.name << " on " << signalName;
        if (r.triangle)
        {
            EXPECT_GE (inWindows, -3.0) << r.name << " on " << signalName;
        }

        const Window windows[] = { { "around", moveStart - 2400, rideEnd + 4800 }, { "after", rideEnd + 4800, rideEnd + 52800 } };
        for (const auto& window : windows)
        {
            const double crackle = crackleDb (moved, window);
            const double reference = std::max (crackleDb (held.front(), window), crackleDb (held.back(), window));
            EXPECT_TRUE (crackle <= reference + 6.0 || crackle < -80.0)
                << r.name << " on " << signalName << ", " << window.name << ": " << crackle << " dBFS against " << reference;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, SizeRideTest, ::testing::Values (SizeRide { "EarlySize", 4, 0.1, 2.0, false }, SizeRide { "EarlySize", 4, 0.2, 5.0, false }, SizeRide { "EarlySize", 4, 0.2, 5.0, true }, SizeRide { "LateSize", 5, 0.1, 2.0, false }, SizeRide { "LateSize", 5, 0.2, 5.0, false }, SizeRide { "LateSize", 5, 0.2, 5.0, true }),
                          [] (const auto& testCase) {
                              const auto& r = testCase.param;
                              return std::string (r.name) + (r.triangle ? "Wiggle" : (r.depth < 0.15 ? "SlowLfo" : "FastLfo"));
                          });

INSTANTIATE_TEST_SUITE_P (EveryControl, ControlMoveTest, ::testing::Values (ControlMove { "Dry", 0, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Wet", 1, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Decay", 2, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Diffuse", 3, 0.3f, 0.6f, 0.7f, false }, ControlMove { "EarlySize", 4, 0.3f, 0.6f, 0.7f, true }, ControlMove { "LateSize", 5, 0.3f, 0.6f, 0.7f, true }, ControlMove { "LowCut", 6, 0.3f, 0.6f, 0.7f, false }, ControlMove { "HighCut", 7, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Modulate", 8, 0.3f, 0.6f, 0.7f, false }, ControlMove { "ModRate", 9, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Lows", 10, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Highs", 11, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Stages", 12, 0.3f, 0.6f, 0.7f, false }, ControlMove { "Shimmer", 13, 0.0f, 0.2f, 1.0f, false }, ControlMove { "Stereo", 14, 0.0f, 1.0f, 1.0f, false }, ControlMove { "Saturate", 15, 0.0f, 0.5f, 1.0f, false }, ControlMove { "Freeze", 16, 0.0f, 1.0f, 1.0f, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
