#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Impulse responses made in code with known answers: noise in given bands,
// each fading exponentially with its own decay time, over an optional steady
// noise floor.
struct DecayingNoise
{
    double centreHz = 0.0; // 0: white noise
    double t60 = 1.0;      // seconds to fall 60 dB; 0: steady
    float gain = 1.0f;     // starting RMS level
};

struct SyntheticResponse
{
    double sampleRate = 48000.0;
    double seconds = 4.0;
    int channels = 2;
    int delaySamples = 0;
    std::vector<DecayingNoise> parts;
    juce::int64 seed = 1;

    juce::AudioBuffer<float> make() const
    {
        juce::AudioBuffer<float> buffer (channels, (int) (seconds * sampleRate));
        buffer.clear();
        juce::Random random (seed);

        for (int channel = 0; channel < channels; ++channel)
            for (const auto& part : parts)
                addPart (buffer, channel, part, random);

        return buffer;
    }

private:
    void addPart (juce::AudioBuffer<float>& buffer, int channel, const DecayingNoise& part, juce::Random& random) const
    {
        // Two thirds of an octave wide with steep skirts: parts two octaves
        // apart stay out of each other's bands, and each band keeps enough
        // noise for a steady decay.
        std::vector<juce::dsp::IIR::Filter<double>> filters;
        if (part.centreHz > 0.0)
        {
            using Design = juce::dsp::FilterDesign<double>;
            const double edge = juce::MathConstants<double>::sqrt2;
            auto sections = Design::designIIRHighpassHighOrderButterworthMethod (part.centreHz / edge, sampleRate, 8);
            sections.addArray (Design::designIIRLowpassHighOrderButterworthMethod (part.centreHz * edge, sampleRate, 8));
            for (auto* section : sections)
                filters.emplace_back (section);
        }

        // The filters settle on noise before the part starts, and the noise
        // is scaled to the part's RMS level.
        const int settle = (int) (0.5 * sampleRate);
        const int length = buffer.getNumSamples() - delaySamples;
        std::vector<double> noise ((size_t) length);
        double sumOfSquares = 0.0;

        for (int i = -settle; i < length; ++i)
        {
            double value = random.nextDouble() * 2.0 - 1.0;
            for (auto& filter : filters)
                value = filter.processSample (value);

            if (i >= 0)
            {
                noise[(size_t) i] = value;
                sumOfSquares += value * value;
            }
        }

        const double scale = part.gain / std::sqrt (sumOfSquares / length);

        for (int i = 0; i < length; ++i)
        {
            const double envelope = part.t60 > 0.0 ? std::pow (10.0, -3.0 * i / (part.t60 * sampleRate)) : 1.0;
            buffer.addSample (channel, i + delaySamples, (float) (scale * envelope * noise[(size_t) i]));
        }
    }
};
