#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The crackle meter: the peak of a signal's band above 10 kHz, through a
// fourth-order Butterworth high-pass run forwards and then backwards, so that
// the band lines up in time with what caused it. A reverb of tones has next to
// nothing up there, so a click, a step or a jump in a delay shows.
namespace testsupport
{
class CrackleMeter
{
public:
    explicit CrackleMeter (double sampleRate)
    {
        // The two sections of a fourth-order Butterworth: Q = 1 / (2 cos (pi/8))
        // and 1 / (2 cos (3 pi/8)), bilinear with the cut-off pre-warped.
        for (const double q : { 0.5411961001461970, 1.3065629648763766 })
            sections.push_back (highPass (10000.0, q, sampleRate));
    }

    // The high band of a whole signal.
    [[nodiscard]] std::vector<double> highBand (const float* samples, int length) const
    {
        std::vector<double> band (samples, samples + length);
        for (auto section : sections)
        {
            section.run (band.begin(), band.end());
            section.clear();
            section.run (band.rbegin(), band.rend());
        }
        return band;
    }

    // Peak of the band between from and to, in dBFS.
    [[nodiscard]] static double peakDb (const std::vector<double>& band, int from, int to)
    {
        double peak = 0.0;
        for (int i = std::max (0, from); i < std::min (to, (int) band.size()); ++i)
            peak = std::max (peak, std::abs (band[(size_t) i]));
        return 20.0 * std::log10 (peak + 1.0e-30);
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        void clear() { x1 = x2 = y1 = y2 = 0.0; }

        template <typename Iterator>
        void run (Iterator begin, Iterator end)
        {
            for (auto it = begin; it != end; ++it)
            {
                const double x = *it;
                const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                *it = y;
            }
        }
    };

    // The high-pass of R. Bristow-Johnson's "Cookbook formulae for audio EQ
    // biquad filter coefficients" (the Audio EQ Cookbook), term for term.
    static Section highPass (double frequency, double q, double rate)
    {
        const double w = 2.0 * 3.14159265358979323846 * frequency / rate;
        const double alpha = std::sin (w) / (2.0 * q), cosine = std::cos (w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + cosine) / 2.0;
        return { b0 / a0, -(1.0 + cosine) / a0, b0 / a0, -2.0 * cosine / a0, (1.0 - alpha) / a0 };
    }

    std::vector<Section> sections;
};
} // namespace testsupport
