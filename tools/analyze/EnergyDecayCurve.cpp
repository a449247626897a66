/*
 * Builds one band's Schroeder curve by summing the per-sample energy backwards from the truncation
 * point, seeded with the energy the late slope would carry past it. Each running sum is then
 * converted to dB against the sum at the onset. Decay times come from a least-squares line through
 * the curve between two levels. The curve's total fall is checked first, so the fitted stretch
 * lies at least the margin above where the curve ends.
 */
#include "EnergyDecayCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
// This floor keeps zero out of log10 and puts the lowest level at -300 dB.
constexpr double smallestEnergy = 1.0e-30;

// Fewer points than this leave the slope to a handful of samples.
constexpr size_t fewestFitPoints = 8;
} // namespace

EnergyDecayCurve::EnergyDecayCurve (const std::vector<double>& energy, int onsetSample,
                                    const DecayTruncation& truncation, double rate)
    : onset (onsetSample), sampleRate (rate)
{
    const int end = std::min ((int) energy.size(), truncation.endSample);
    if (onset < 0 || end <= onset)
        return;

    std::vector<double> remaining ((size_t) (end - onset));
    // Seeding the sum with the extrapolated tail keeps the last levels from plunging toward minus
    // infinity at the cut.
    double sum = truncation.energyPastEnd (sampleRate);

    for (int i = end - 1; i >= onset; --i)
    {
        sum += energy[(size_t) i];
        remaining[(size_t) (i - onset)] = sum;
    }

    const double total = std::max (remaining.front(), smallestEnergy);
    levelsDb.resize (remaining.size());

    for (size_t i = 0; i < remaining.size(); ++i)
        levelsDb[i] = (float) (10.0 * std::log10 (std::max (remaining[i] / total, smallestEnergy)));
}

double EnergyDecayCurve::dynamicRangeDb() const noexcept
{
    return levelsDb.empty() ? 0.0 : -(double) levelsDb.back();
}

std::optional<double> EnergyDecayCurve::decayTime (double upperDb, double lowerDb, double marginDb) const
{
    // For T30 (lower -35 dB, margin 10 dB) the curve must fall at least 45 dB before it ends.
    if (dynamicRangeDb() < -lowerDb + marginDb)
        return std::nullopt;

    // The curve never rises, so the samples between the two levels are one run.
    const auto below = [] (double level) { return [level] (float value) { return value <= level; }; };
    const auto first = (size_t) std::distance (levelsDb.begin(), std::find_if (levelsDb.begin(), levelsDb.end(), below (upperDb)));
    const auto last = (size_t) std::distance (levelsDb.begin(), std::find_if (levelsDb.begin() + (long) first, levelsDb.end(), below (lowerDb)));

    // The lower level must be found, and the fit needs at least nine samples from first to last.
    if (last >= levelsDb.size() || last < first + fewestFitPoints)
        return std::nullopt;

    // Least squares over (sample index, level), about the mean index so the
    // sums stay well conditioned over millions of samples.
    const double count = (double) (last - first + 1);
    const double meanIndex = 0.5 * (double) (first + last);
    double meanLevel = 0.0;

    for (size_t i = first; i <= last; ++i)
        meanLevel += levelsDb[i];
    meanLevel /= count;

    double covariance = 0.0, variance = 0.0;
    for (size_t i = first; i <= last; ++i)
    {
        const double t = (double) i - meanIndex;
        covariance += t * ((double) levelsDb[i] - meanLevel);
        variance += t * t;
    }

    // The slope in dB per sample, times the sample rate, gives dB per second; for example -30 dB/s
    // yields 60 / 30 = 2 seconds.
    const double slopePerSecond = covariance / variance * sampleRate;
    if (slopePerSecond >= 0.0)
        return std::nullopt;

    return -60.0 / slopePerSecond;
}
