#pragma once

#include "ModulatedDelay.h"

#include <cstdint>

namespace corvalune
{
// Plain delay line whose length is modulated by a slow sine, sampled every 8
// samples and always read with linear interpolation, the phase, depth and
// weights in double precision. Built holding 1000 samples, and taking written
// settings from an update before its very first sample.
class ModulatedDelayLine : public ModulatedDelay<ModulatedDelayLine, double, 24000>
{
public:
    ModulatedDelayLine() noexcept : ModulatedDelay (1000, 0, true) {}

    // The input goes into the memory as it is, and the delayed sample out.
    template <typename L>
    [[gnu::always_inline]] static L combine (L delayed, L input, L& written, L) noexcept
    {
        written = input;
        return delayed;
    }

private:
    friend class ModulatedDelay<ModulatedDelayLine, double, 24000>;

    [[nodiscard]] static bool interpolates() noexcept { return true; }
    [[nodiscard]] static float gain() noexcept { return 0.0f; }
    static void setGain (float) noexcept {}
};
} // namespace corvalune
