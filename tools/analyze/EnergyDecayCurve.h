#pragma once

#include "DecayTruncation.h"

#include <optional>
#include <vector>

// The backward-integrated (Schroeder) energy decay of one band, in dB relative
// to its value at the first arrival. It runs from the onset to the truncation
// point, with the energy the late slope would have carried past that point
// added, so the curve stays straight down to where the noise or the end of
// the response begins.
class EnergyDecayCurve
{
public:
    EnergyDecayCurve (const std::vector<double>& energy, int onset, const DecayTruncation& truncation, double sampleRate);

    // The decay time extrapolated to 60 dB from a straight-line fit of the
    // curve between upperDb and lowerDb (e.g. -5 and -25). Nothing when the
    // curve does not get at least marginDb below lowerDb before it ends.
    [[nodiscard]] std::optional<double> decayTime (double upperDb, double lowerDb, double marginDb) const;

    // How far the curve falls before it ends, in dB (positive).
    [[nodiscard]] double dynamicRangeDb() const noexcept;

    // Levels in dB, one per sample from the onset.
    [[nodiscard]] const std::vector<float>& levels() const noexcept { return levelsDb; }

    [[nodiscard]] int onsetSample() const noexcept { return onset; }

private:
    std::vector<float> levelsDb;
    int onset = 0;
    double sampleRate = 48000.0;
};
