/*
 * Builds a seven-second stereo buffer by adding voices into a cleared buffer: six plucked notes
 * alternating between two pan positions, a four-note sine chord and two decaying noise bursts.
 * Each voice starts at a time in seconds, turned into a sample index with the rate, and stops at
 * its own length or the buffer's end. One seeded juce::Random feeds the plucks and bursts in call
 * order, so each call at a given rate yields the same samples.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double demoSeconds = 7.0;

double midiToHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Plucked string: a noise burst recirculating through a damped delay loop.
void addPluck (juce::AudioBuffer<float>& buffer, double rate, double startSeconds, int note, float pan, juce::Random& random)
{
    // The loop length sets the pitch: at 48000 Hz note 60 is about 261.63 Hz, and 48000 / 261.63
    // rounds to 183 samples; at least 2 makes the average below take two different samples.
    const int period = std::max (2, (int) std::lround (rate / midiToHz (note)));
    const int start = (int) (startSeconds * rate);
    const int length = std::min (buffer.getNumSamples() - start, (int) (1.5 * rate));
    std::vector<float> loop ((size_t) period);

    for (auto& sample : loop)
        sample = random.nextFloat() * 2.0f - 1.0f;

    for (int i = 0, position = 0; i < length; ++i)
    {
        const int nextPosition = (position + 1) % period;
        const float out = loop[(size_t) position];
        // Averaging with the next sample smooths the loop on every pass, and the factor 0.498,
        // below one half, makes it decay.
        loop[(size_t) position] = 0.498f * (out + loop[(size_t) nextPosition]);
        position = nextPosition;

        // Left gets 1 - pan and right gets pan, so pan 0.3 puts 0.7 of the note left.
        buffer.addSample (0, start + i, 0.35f * out * (1.0f - pan));
        buffer.addSample (1, start + i, 0.35f * out * pan);
    }
}

// Soft-edged sine chord that stops after `seconds`.
void addChord (juce::AudioBuffer<float>& buffer, double rate, double startSeconds, double seconds, std::initializer_list<int> notes)
{
    const int start = (int) (startSeconds * rate);
    const int length = std::min (buffer.getNumSamples() - start, (int) (seconds * rate));
    const int fade = (int) (0.01 * rate);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // Ramps in and out over 10 ms (480 samples at 48000 Hz), so the onset and the abrupt stop
        // are ramped rather than stepped.
        const float envelope = (float) std::min ({ 1.0, (double) i / fade, (double) (length - i) / fade });
        double sum = 0.0;
        int voice = 0;

        for (int note : notes)
            sum += std::sin (2.0 * juce::MathConstants<double>::pi * midiToHz (note) * t + voice++);

        const auto sample = (float) (0.12 * sum) * envelope;
        buffer.addSample (0, start + i, sample);
        buffer.addSample (1, start + i, sample);
    }
}

void addNoiseBurst (juce::AudioBuffer<float>& buffer, double rate, double startSeconds, double seconds, juce::Random& random)
{
    const int start = (int) (startSeconds * rate);
    const int length = std::min (buffer.getNumSamples() - start, (int) (seconds * rate));

    for (int i = 0; i < length; ++i)
    {
        // Falls from 1 to e^-6, about 0.0025, across the burst.
        const auto envelope = (float) std::exp (-6.0 * i / length);
        buffer.addSample (0, start + i, 0.4f * envelope * (random.nextFloat() * 2.0f - 1.0f));
        buffer.addSample (1, start + i, 0.4f * envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double rate)
{
    juce::AudioBuffer<float> buffer (2, (int) (demoSeconds * rate));
    buffer.clear();
    juce::Random random (20261213);

    const int melody[] = { 60, 64, 67, 72, 71, 67 };
    for (int i = 0; i < 6; ++i)
        addPluck (buffer, rate, 0.1 + 0.25 * i, melody[i], i % 2 == 0 ? 0.3f : 0.7f, random);

    addChord (buffer, rate, 2.4, 1.2, { 57, 60, 64, 69 });
    addNoiseBurst (buffer, rate, 4.6, 0.05, random);
    addNoiseBurst (buffer, rate, 5.4, 0.02, random);
    return buffer;
}
