/*
 * Turns an impulse response into an ImpulseReport. It first finds the peak and the first arrival.
 * Each octave band that fits the sample rate is filtered into a per-sample energy, truncated where
 * it meets the noise, turned into a decay curve and fitted for EDT, T20 and T30, and the broadband
 * energy goes through the same path. The broadband result is appended last and bounds the
 * stretches used for the left-right correlation and the late-tail coloration. The echo density is
 * read from the first arrival.
 */
#include "ImpulseAnalysis.h"

#include "EchoDensity.h"
#include "EnergyDecayCurve.h"
#include "OctaveBandFilter.h"
#include "TailColoration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
// Below this a band holds no more than the arithmetic's rounding (-200 dB).
constexpr double silentEnergy = 1.0e-20;

double toDb (double energy) noexcept
{
    return 10.0 * std::log10 (energy);
}

float peakMagnitude (const juce::AudioBuffer<float>& response)
{
    float peak = 0.0f;
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        peak = std::max (peak, response.getMagnitude (channel, 0, response.getNumSamples()));
    return peak;
}

// Scans samples in time order across all channels, so the onset is the earliest sample where any
// channel reaches the threshold; 0 when none does.
int firstSampleReaching (const juce::AudioBuffer<float>& response, float threshold)
{
    for (int i = 0; i < response.getNumSamples(); ++i)
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
            if (std::abs (response.getSample (channel, i)) >= threshold)
                return i;
    return 0;
}

double meanSquare (const juce::AudioBuffer<float>& response)
{
    double sum = 0.0;
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const float* samples = response.getReadPointer (channel);
        sum = std::inner_product (samples, samples + response.getNumSamples(), samples, sum,
                                  std::plus<double>(), [] (float a, float b) { return (double) a * (double) b; });
    }
    // This is only reached when the peak is positive, so neither count is zero.
    return sum / ((double) response.getNumChannels() * response.getNumSamples());
}

// Channels are summed, not averaged, so a stereo response carries the energy of both sides in one
// curve.
std::vector<double> broadbandEnergy (const juce::AudioBuffer<float>& response)
{
    std::vector<double> energy ((size_t) response.getNumSamples(), 0.0);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        for (int i = 0; i < response.getNumSamples(); ++i)
            energy[(size_t) i] += juce::square ((double) response.getSample (channel, i));
    return energy;
}

std::vector<double> bandEnergy (const juce::AudioBuffer<float>& response, double centreHz, double sampleRate)
{
    std::vector<double> energy ((size_t) response.getNumSamples(), 0.0);
    // One filter serves every channel: addEnergy clears its state first, so each channel is
    // filtered from rest and its squared output adds into the same vector.
    OctaveBandFilter filter (centreHz, sampleRate);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        filter.addEnergy (response.getReadPointer (channel), response.getNumSamples(), energy);
    return energy;
}

double mean (const std::vector<double>& energy, int begin, int end)
{
    // An empty range gives 0 rather than dividing by zero.
    return end > begin ? std::accumulate (energy.begin() + begin, energy.begin() + end, 0.0) / (end - begin) : 0.0;
}

// The first quarter after the onset against the last quarter, in dB.
double levelDrop (const std::vector<double>& energy, int onset)
{
    const int end = (int) energy.size();
    // For an onset at 1000 in 49000 samples the quarter is 12000, so the first mean covers samples
    // 1000..12999 and the last covers 37000..48999.
    const int quarter = std::max (1, (end - onset) / 4);
    const double first = mean (energy, onset, std::min (end, onset + quarter));
    const double last = mean (energy, end - quarter, end);

    // A silent last quarter after a non-silent first reads as an infinite drop, which passes the
    // decay test; two silent quarters read as no drop.
    if (last <= 0.0)
        return first > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return toDb (first / last);
}

std::vector<float> sampledCurve (const std::vector<float>& levels, int step)
{
    std::vector<float> curve;
    for (size_t i = 0; i < levels.size(); i += (size_t) step)
        curve.push_back (levels[i]);
    return curve;
}

BandDecay measureDecay (double centreHz, const std::vector<double>& energy, int onset, double sampleRate)
{
    BandDecay band;
    band.label = ImpulseAnalysis::bandLabel (centreHz);
    band.centreHz = centreHz;

    // The band keeps its default silent state when the onset lies past the energy or nothing after
    // it rises above silentEnergy.
    if ((int) energy.size() <= onset || *std::max_element (energy.begin() + onset, energy.end()) <= silentEnergy)
        return band;

    band.levelDropDb = levelDrop (energy, onset);
    if (band.levelDropDb < ImpulseAnalysis::leastDecayDb)
    {
        band.state = BandDecay::State::notDecaying;
        return band;
    }

    const auto truncation = DecayTruncation::find (energy, onset, sampleRate);
    const EnergyDecayCurve curve (energy, onset, truncation, sampleRate);
    band.state = BandDecay::State::measured;
    band.endSeconds = truncation.endSample / sampleRate;

    // Without a slope above the noise the times stay empty and the range stays 0, though the curve
    // is still reported.
    if (truncation.foundSlope())
    {
        const auto fit = [&curve] (ImpulseAnalysis::FitRange range) {
            return curve.decayTime (range.upperDb, range.lowerDb, ImpulseAnalysis::fitMarginDb);
        };

        band.edt = fit (ImpulseAnalysis::edtRange);
        band.t20 = fit (ImpulseAnalysis::t20Range);
        band.t30 = fit (ImpulseAnalysis::t30Range);
        band.dynamicRangeDb = curve.dynamicRangeDb();
    }

    // The requested 1 ms is rounded to whole samples and written back as the real spacing: at 44.1
    // kHz it becomes 44 samples, about 0.998 ms.
    const int step = std::max (1, (int) std::lround (band.curveStepSeconds * sampleRate));
    band.curveStepSeconds = step / sampleRate;
    band.curveStartSeconds = onset / sampleRate;
    band.curveDb = sampledCurve (curve.levels(), step);
    return band;
}

std::optional<double> correlation (const juce::AudioBuffer<float>& response, int begin, int end)
{
    // This returns empty for mono, for fewer than two samples (including a begin past the end),
    // and, below, when either side has zero variance.
    if (response.getNumChannels() < 2 || end - begin < 2)
        return std::nullopt;

    const float* left = response.getReadPointer (0);
    const float* right = response.getReadPointer (1);
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0, sumL = 0.0, sumR = 0.0;

    for (int i = begin; i < end; ++i)
    {
        sumL += left[i];
        sumR += right[i];
        sumLR += (double) left[i] * right[i];
        sumLL += (double) left[i] * left[i];
        sumRR += (double) right[i] * right[i];
    }

    const double n = end - begin;
    // Sums of products minus the product of sums over n give the covariance and variances without
    // a separate pass for the means.
    const double covariance = sumLR - sumL * sumR / n;
    const double varianceProduct = (sumLL - sumL * sumL / n) * (sumRR - sumR * sumR / n);
    if (varianceProduct <= 0.0)
        return std::nullopt;

    return covariance / std::sqrt (varianceProduct);
}

// The tail runs from a little after the first arrival to where the broadband
// decay meets the noise, so that neither the direct sound nor the noise
// decides how alike the two sides are.
std::optional<double> tailCorrelation (const juce::AudioBuffer<float>& response, int onset,
                                       const BandDecay& broadband, double sampleRate)
{
    const int begin = onset + (int) (ImpulseAnalysis::tailStartSeconds * sampleRate);
    const bool decays = broadband.state == BandDecay::State::measured;
    // Without a measured broadband decay there is no noise point, so the tail runs to the end of
    // the response.
    const int end = decays ? (int) std::lround (broadband.endSeconds * sampleRate) : response.getNumSamples();
    return correlation (response, begin, end);
}
// The late tail, up to where the decay meets the noise when it does.
std::optional<TailColorationReport> lateTail (const juce::AudioBuffer<float>& response, int onset,
                                              const BandDecay& broadband, double sampleRate)
{
    const int begin = onset + (int) std::lround (TailColoration::tailBeginSeconds * sampleRate);
    int end = onset + (int) std::lround (TailColoration::tailEndSeconds * sampleRate);
    // Only a measured broadband decay has a noise point to cut at; otherwise the fixed window
    // stands.
    if (broadband.state == BandDecay::State::measured)
        end = std::min (end, (int) std::lround (broadband.endSeconds * sampleRate));
    return TailColoration::measure (response, sampleRate, begin, end);
}
} // namespace

juce::String ImpulseAnalysis::bandLabel (double centreHz)
{
    // A zero or negative centre names the broadband decay; from 1 kHz up the value is rounded to
    // whole kilohertz, so 8000 gives "8kHz".
    if (centreHz <= 0.0)
        return "broadband";
    if (centreHz >= 1000.0)
        return juce::String (juce::roundToInt (centreHz / 1000.0)) + "kHz";
    return juce::String (juce::roundToInt (centreHz)) + "Hz";
}

ImpulseReport ImpulseAnalysis::analyse (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ImpulseReport report;
    report.sampleRate = sampleRate;
    report.numChannels = response.getNumChannels();
    report.numSamples = response.getNumSamples();

    // A buffer with no channels or no samples is treated as silent, which leaves the first arrival
    // and the levels empty.
    const float peak = report.numChannels > 0 && report.numSamples > 0 ? peakMagnitude (response) : 0.0f;
    // 20 dB below the peak is a gain of 0.1, so for a peak of 0.8 the onset is the first sample
    // reaching 0.08.
    const int onset = peak > 0.0f ? firstSampleReaching (response, peak * juce::Decibels::decibelsToGain ((float) -onsetBelowPeakDb)) : 0;

    if (peak > 0.0f)
    {
        report.firstArrivalMs = 1000.0 * onset / sampleRate;
        report.peakDbfs = 20.0 * std::log10 ((double) peak);
        report.rmsDbfs = toDb (meanSquare (response));
    }

    for (const double centre : bandCentres)
    {
        // Bands too close to Nyquist are recorded as aboveNyquist without filtering, since the
        // filter's constructor asserts that the band fits.
        if (! OctaveBandFilter::fitsSampleRate (centre, sampleRate))
        {
            BandDecay band;
            band.label = bandLabel (centre);
            band.centreHz = centre;
            band.state = BandDecay::State::aboveNyquist;
            report.bands.push_back (band);
        }
        else
        {
            report.bands.push_back (measureDecay (centre, bandEnergy (response, centre, sampleRate), onset, sampleRate));
        }
    }

    // The broadband decay must be pushed last: broadband() returns bands.back(), and the tail
    // measures below read it.
    report.bands.push_back (measureDecay (0.0, broadbandEnergy (response), onset, sampleRate));

    // A silent response leaves the correlation, the echo density and the tail empty.
    if (peak > 0.0f)
    {
        report.tailCorrelation = tailCorrelation (response, onset, report.broadband(), sampleRate);
        report.echoDensity = EchoDensity::measure (response, sampleRate, onset);
        report.tail = lateTail (response, onset, report.broadband(), sampleRate);
    }

    return report;
}
