/*
 * measure slides half-overlapping Hann frames over begin..end of every channel. For each frame
 * with energy in the band, it adds that frame's whitened flatness weighted by the energy, and adds
 * its power spectrum to a running sum. After the loop the summed spectrum is converted to dB. A
 * running median over a third of an octave gives the baseline, and strongestPeaks keeps the
 * highest local maxima above it. whitenedFlatness, runningMedian and strongestPeaks all size their
 * third-octave neighbourhoods with halfWidth.
 */
#include "TailColoration.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Half of a third of an octave, as a fraction of the centre frequency.
const double halfThirdOctave = std::pow (2.0, 1.0 / 6.0) - 1.0;

// This floor keeps ratios and logarithms finite. It is also the energy at or below which a frame
// counts as silent.
constexpr double tinyPower = 1.0e-30;

// Bins on each side of bin k within a third of an octave, at least `least`.
int halfWidth (int k, int least)
{
    // At bin 100 the half width is round(100 × 0.1225) = 12. At low bins the minimum keeps enough
    // neighbours: at bin 10 with least 4 it is 4, not 1.
    return std::max (least, (int) std::lround (k * halfThirdOctave));
}

// Flatness of one power spectrum over bins first..last, each bin divided by
// the mean of its third-octave neighbourhood.
double whitenedFlatness (const std::vector<double>& power, int first, int last)
{
    std::vector<double> prefix (power.size() + 1, 0.0);
    // prefix[i] holds the sum of the first i powers, so each neighbourhood sum takes one
    // subtraction instead of a loop.
    std::partial_sum (power.begin(), power.end(), prefix.begin() + 1);

    double sumOfLogs = 0.0, sum = 0.0;
    for (int k = first; k <= last; ++k)
    {
        const int half = halfWidth (k, 4);
        const int from = std::max (0, k - half);
        const int to = std::min ((int) power.size() - 1, k + half);
        const double local = (prefix[(size_t) to + 1] - prefix[(size_t) from]) / (to - from + 1);
        // The neighbourhood is clipped at the spectrum's edges and averaged over the bins actually
        // in it. A zero neighbourhood counts as a ratio of 1, that is as flat.
        const double ratio = local > 0.0 ? std::max (power[(size_t) k] / local, tinyPower) : 1.0;
        sumOfLogs += std::log (ratio);
        sum += ratio;
    }

    const int count = last - first + 1;
    // This is the geometric over the arithmetic mean of the ratios. It is 1 when all ratios are
    // equal and falls toward 0 as a few bins dominate.
    return std::exp (sumOfLogs / count) / (sum / count);
}

std::vector<double> runningMedian (const std::vector<double>& levels, int first, int last)
{
    // Only bins first..last get a median; the others stay 0, and strongestPeaks reads only that
    // range.
    std::vector<double> median (levels.size(), 0.0), window;
    for (int k = first; k <= last; ++k)
    {
        const int half = halfWidth (k, 8);
        const int from = std::max (0, k - half);
        const int to = std::min ((int) levels.size() - 1, k + half);
        window.assign (levels.begin() + from, levels.begin() + to + 1);
        // nth_element puts the middle value in place without a full sort. For an even-sized
        // window, clipped at an edge, it takes the upper of the two middle values.
        std::nth_element (window.begin(), window.begin() + (long) window.size() / 2, window.end());
        median[(size_t) k] = window[window.size() / 2];
    }
    return median;
}

// The strongest local maxima of the height above the median, at least a
// third of an octave apart, highest first.
std::vector<SpectralPeak> strongestPeaks (const std::vector<double>& levels, const std::vector<double>& median,
                                          int first, int last, double binHz)
{
    std::vector<int> candidates;
    // The range is trimmed so that k - 1 and k + 1 exist. The test is >= on the left and > on the
    // right, so a flat top of equal bins yields one candidate, its highest bin.
    for (int k = std::max (first, 1); k <= std::min (last, (int) levels.size() - 2); ++k)
        if (levels[(size_t) k] >= levels[(size_t) k - 1] && levels[(size_t) k] > levels[(size_t) k + 1])
            candidates.push_back (k);

    const auto height = [&] (int k) { return levels[(size_t) k] - median[(size_t) k]; };
    // The candidates are sorted by height above the median, highest first, so the greedy pass
    // below keeps the strongest of any close group.
    std::sort (candidates.begin(), candidates.end(), [&] (int a, int b) { return height (a) > height (b); });

    std::vector<SpectralPeak> peaks;
    std::vector<int> taken;
    for (const int k : candidates)
    {
        if ((int) peaks.size() == TailColoration::numPeaks)
            break;

        const bool apart = std::none_of (taken.begin(), taken.end(),
                                         [k] (int other) { return std::abs (k - other) <= 2 * halfWidth (std::max (k, other), 8); });
        if (! apart)
            continue;

        // The top of the parabola through the bin and its neighbours.
        const double below = levels[(size_t) k - 1], centre = levels[(size_t) k], above = levels[(size_t) k + 1];
        const double curvature = below - 2.0 * centre + above;
        // This is the vertex of the parabola through the three levels. For levels 0, 3, 1 the
        // curvature is -5 and the offset is 0.5 × (0 - 1) / -5 = 0.1, so the peak lies at bin k +
        // 0.1. Without downward curvature the offset is 0. Only the frequency is refined; the
        // height stays that of bin k.
        const double offset = curvature < 0.0 ? 0.5 * (below - above) / curvature : 0.0;

        taken.push_back (k);
        peaks.push_back ({ (k + offset) * binHz, height (k) });
    }
    return peaks;
}
} // namespace

std::optional<TailColorationReport> TailColoration::measure (const juce::AudioBuffer<float>& response, double sampleRate,
                                                             int begin, int end)
{
    const int order = (int) std::lround (std::log2 (frameSeconds * sampleRate));
    const juce::dsp::FFT fft (order);
    const int frameSize = fft.getSize();
    const int hop = frameSize / 2;
    // The frame size is the power of two nearest 170 ms. At 48 kHz, log2(8160) ≈ 12.99 rounds to
    // 13, which gives 8192 samples, a hop of 4096 and bins of about 5.86 Hz.
    const double binHz = sampleRate / frameSize;

    begin = std::max (0, begin);
    end = std::min (end, response.getNumSamples());
    const int first = (int) std::ceil (lowestHz / binHz);
    // The top is capped at 0.45 of the sample rate. At 48 kHz that leaves 10 kHz, so the bins run
    // from ceil(17.07) = 18 to floor(1706.7) = 1706.
    const int last = (int) std::floor (std::min (highestHz, 0.45 * sampleRate) / binHz);
    // A range shorter than one frame, or a band with no bins, gives nothing.
    if (end - begin < frameSize || last <= first)
        return std::nullopt;

    const juce::dsp::WindowingFunction<float> window ((size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame ((size_t) (2 * frameSize));
    std::vector<double> power ((size_t) (frameSize / 2 + 1));
    std::vector<double> summed (power.size(), 0.0);
    double weightedFlatness = 0.0, totalEnergy = 0.0;

    // Frames start at begin and step by half a frame. The last full frame ends by end, so up to
    // hop - 1 samples at the end are not analysed.
    for (int start = begin; start + frameSize <= end; start += hop)
    {
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
        {
            // The whole buffer of twice the frame size is cleared, because the transform works in
            // place over all of it.
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (response.getReadPointer (channel, start), frameSize, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), (size_t) frameSize);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] = (double) frame[k] * frame[k];

            const double energy = std::accumulate (power.begin() + first, power.begin() + last + 1, 0.0);
            // A frame that is silent in the band is skipped entirely: it neither weights the
            // flatness nor adds to the summed spectrum.
            if (energy <= tinyPower)
                continue;

            weightedFlatness += energy * whitenedFlatness (power, first, last);
            totalEnergy += energy;
            // All frames of all channels add into one spectrum, which the peak search uses.
            std::transform (summed.begin(), summed.end(), power.begin(), summed.begin(), std::plus<double>());
        }
    }

    if (totalEnergy <= 0.0)
        return std::nullopt;

    std::vector<double> levels (summed.size());
    // tinyPower keeps silent bins finite at -300 dB.
    std::transform (summed.begin(), summed.end(), levels.begin(), [] (double p) { return 10.0 * std::log10 (p + tinyPower); });

    TailColorationReport report;
    // The reported span is the range after clamping to the response.
    report.beginSeconds = begin / sampleRate;
    report.endSeconds = end / sampleRate;
    report.flatness = weightedFlatness / totalEnergy;
    report.peaks = strongestPeaks (levels, runningMedian (levels, first, last), first, last, binHz);
    return report;
}
