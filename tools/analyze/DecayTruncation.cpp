#include "DecayTruncation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double firstIntervalSeconds = 0.01;
constexpr double intervalsPer10Db = 5.0;
constexpr double smallestEnergy = 1.0e-30; // -300 dB stands in for digital silence
constexpr int maximumIterations = 5;

double toDb (double energy) noexcept
{
    return 10.0 * std::log10 (std::max (energy, smallestEnergy));
}

double meanEnergy (const std::vector<double>& energy, int begin, int end) noexcept
{
    if (end <= begin)
        return 0.0;
    return std::accumulate (energy.begin() + begin, energy.begin() + end, 0.0) / (end - begin);
}

// Energy averaged over consecutive intervals from onset, as levels in dB.
struct Envelope
{
    int onset = 0;
    int interval = 1;
    std::vector<double> levels;

    double timeOf (size_t index) const noexcept { return onset + (index + 0.5) * interval; }

    static Envelope make (const std::vector<double>& energy, int onset, int interval)
    {
        Envelope envelope { onset, std::max (1, interval), {} };
        const int end = (int) energy.size();

        for (int begin = onset; begin < end; begin += envelope.interval)
            envelope.levels.push_back (toDb (meanEnergy (energy, begin, std::min (end, begin + envelope.interval))));

        return envelope;
    }
};

// A straight line through levels, in dB per sample.
struct Line
{
    double offset = 0.0;
    double slope = 0.0;

    double levelAt (double sample) const noexcept { return offset + slope * sample; }
    double sampleAt (double level) const noexcept { return (level - offset) / slope; }
};

// Least-squares fit of the envelope between the first interval at or below
// upperDb (or the loudest one, if later) and the last one above lowerDb.
std::optional<Line> fitBetween (const Envelope& envelope, double upperDb, double lowerDb)
{
    const auto& levels = envelope.levels;
    const auto loudest = (size_t) std::distance (levels.begin(), std::max_element (levels.begin(), levels.end()));

    size_t first = loudest;
    while (first < levels.size() && levels[first] > upperDb)
        ++first;

    size_t last = first;
    while (last < levels.size() && levels[last] > lowerDb)
        ++last;

    if (last < first + 2)
        return std::nullopt;

    double sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    const auto count = (double) (last - first);

    for (size_t i = first; i < last; ++i)
    {
        const double t = envelope.timeOf (i);
        sumT += t;
        sumL += levels[i];
        sumTT += t * t;
        sumTL += t * levels[i];
    }

    const double denominator = count * sumTT - sumT * sumT;
    if (denominator <= 0.0)
        return std::nullopt;

    const double slope = (count * sumTL - sumT * sumL) / denominator;
    if (slope >= 0.0)
        return std::nullopt;

    return Line { (sumL - slope * sumT) / count, slope };
}

int crossingSample (const Line& line, double noiseDb, int onset, int end) noexcept
{
    return (int) std::clamp (line.sampleAt (noiseDb), (double) onset + 1.0, (double) end);
}
} // namespace

double DecayTruncation::energyPastEnd (double sampleRate) const noexcept
{
    if (! foundSlope())
        return 0.0;

    // Integral of the extrapolated exponential from endSample on, in samples.
    const double decayPerSample = -lateSlopeDbPerSecond * std::log (10.0) / (10.0 * sampleRate);
    return std::pow (10.0, lateLevelAtEndDb / 10.0) / decayPerSample;
}

DecayTruncation DecayTruncation::find (const std::vector<double>& energy, int onset, double sampleRate)
{
    const int end = (int) energy.size();
    DecayTruncation result;
    result.endSample = end;

    if (onset < 0 || end - onset < 4)
        return result;

    // The last tenth of the response as the first guess of the noise, however
    // much decay it still holds.
    const int tenth = std::max (1, (end - onset) / 10);
    double noiseDb = toDb (meanEnergy (energy, end - tenth, end));
    result.noiseLevelDb = noiseDb;

    auto envelope = Envelope::make (energy, onset, (int) (firstIntervalSeconds * sampleRate));
    auto line = fitBetween (envelope, *std::max_element (envelope.levels.begin(), envelope.levels.end()), noiseDb + 10.0);
    if (! line)
        return result;

    int crossing = crossingSample (*line, noiseDb, onset, end);

    for (int iteration = 0; iteration < maximumIterations; ++iteration)
    {
        const double samplesPer10Db = 10.0 / -line->slope;
        envelope = Envelope::make (energy, onset, (int) (samplesPer10Db / intervalsPer10Db));

        // The noise from a point 5 dB further down the slope than the
        // crossing, but over at least the last tenth.
        const int noiseStart = std::min (end - tenth, (int) (crossing + 0.5 * samplesPer10Db));
        noiseDb = toDb (meanEnergy (energy, noiseStart, end));

        const auto lateLine = fitBetween (envelope, noiseDb + 25.0, noiseDb + 5.0);
        if (! lateLine)
            break;

        line = lateLine;
        const int next = crossingSample (*line, noiseDb, onset, end);
        const bool settled = std::abs (next - crossing) <= envelope.interval;
        crossing = next;

        if (settled)
            break;
    }

    result.endSample = crossing;
    result.noiseLevelDb = noiseDb;
    result.lateSlopeDbPerSecond = line->slope * sampleRate;
    result.lateLevelAtEndDb = line->levelAt (crossing);
    return result;
}
