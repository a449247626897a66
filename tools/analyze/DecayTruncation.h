#pragma once

#include <optional>
#include <vector>

// Where a decay stops being measurable: the point at which it sinks into the
// background noise, or the end of the response when it is cut off first. It
// is found by iterating between the noise level and the late decay slope
// (Lundeby's method): average the energy in intervals, take the noise from
// the part after the decay, fit the late slope a little above that noise, and
// move the crossing point until it settles.
struct DecayTruncation
{
    int endSample = 0;                 // the backward integration starts here (exclusive)
    double noiseLevelDb = 0.0;         // energy per sample of the floor, in dB
    double lateSlopeDbPerSecond = 0.0; // negative; zero when no late slope was found
    double lateLevelAtEndDb = 0.0;     // the late slope's energy per sample at endSample

    // Whether a falling slope stood above the noise at all; without one no
    // decay time can be read from the response.
    [[nodiscard]] bool foundSlope() const noexcept { return lateSlopeDbPerSecond < 0.0; }

    // The energy the late slope would still have carried past endSample, so
    // that cutting the integration there does not bend the curve down.
    [[nodiscard]] double energyPastEnd (double sampleRate) const noexcept;

    // energy: per-sample energy of the whole response; the decay starts at
    // onset. Without a falling slope above the noise, the whole response is
    // kept and nothing is added past its end.
    [[nodiscard]] static DecayTruncation find (const std::vector<double>& energy, int onset, double sampleRate);
};
