#pragma once

#include "ModulatedDelay.h"

#include <cstdint>

namespace corvalune
{
// Schroeder allpass (z^-D - g) / (1 - g z^-D) whose delay D is modulated by a
// slow sine, sampled every 8 samples and read with linear interpolation (or
// at the whole sample). With coefficient 0 it is a plain delay of D samples.
// Single precision throughout; built holding 100 samples, and taking written
// settings from its first update, eight samples in.
class ModulatedAllpass : public ModulatedDelay<ModulatedAllpass, float, 19200>
{
public:
    ModulatedAllpass() noexcept : ModulatedDelay (100, memoryLength - 1, false) {}

    // Act from the next sample.
    float coefficient = 0.0f; // allpass gain g
    bool interpolate = true;  // read between the two neighbouring samples

    // v = delayed * g + x goes into the memory; the output is delayed - v * g.
    template <typename L>
    [[gnu::always_inline]] static L combine (L delayed, L input, L& written, L gain) noexcept
    {
        written = delayed * gain + input;
        return delayed - written * gain;
    }

private:
    friend class ModulatedDelay<ModulatedAllpass, float, 19200>;

    [[nodiscard]] bool interpolates() const noexcept { return interpolate; }
    [[nodiscard]] float gain() const noexcept { return coefficient; }
    void setGain (float g) noexcept { coefficient = g; }
};
} // namespace corvalune
