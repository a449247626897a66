#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;
using namespace corvalune;

namespace
{
struct SweepCase
{
    double rate;
    float value; // every parameter at this normalised value
    bool stereo;
};

class SampleRateSweep : public testing::TestWithParam<SweepCase>
{
};

std::string caseName (const testing::TestParamInfo<SweepCase>& info)
{
    return std::to_string ((long long) info.param.rate) + (info.param.value > 0.5f ? "_AllAtOne" : "_AllAtZero")
           + (info.param.stereo ? "_Stereo" : "_MonoSum");
}

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (double rate : { 1234.5678, 8000.0, 44100.0, 192000.0, 384000.0, 768000.0, 1234567.8 })
        for (float value : { 0.0f, 1.0f })
            for (bool stereo : { false, true })
                cases.push_back ({ rate, value, stereo });
    return cases;
}
} // namespace

// Every rate a host may send: the delays stay inside their memories and the
// output stays finite, for an impulse and for noise, with every parameter at
// either end of its range (Freeze and the shimmer included).
TEST_P (SampleRateSweep, RendersFiniteAudio)
{
    const auto& c = GetParam();
    auto first = std::make_unique<ReverbEngine> (48000, false);
    auto second = std::make_unique<ReverbEngine> (48000, true);

    for (auto* engine : { first.get(), second.get() })
    {
        for (int i = 0; i < numParameters; ++i)
            engine->setParameter (i, i == stereoIndex ? (c.stereo ? 1.0 : 0.0) : (double) c.value);
        engine->setSampleRate ((int32_t) c.rate);
    }

    const size_t length = 60000;
    auto input = noise (length, 1);
    std::fill (input.begin(), input.begin() + 20000, 0.0f);
    input[0] = 1.0f;

    Stereo out (length);
    for (size_t start = 0; start < length; start += 777)
    {
        const int n = (int) std::min<size_t> (777, length - start);
        first->process (input.data() + start, input.data() + start, out.left.data() + start, out.right.data() + start, n);
        if (c.stereo)
            second->process (input.data() + start, input.data() + start, out.left.data() + start, out.right.data() + start, n);
    }

    for (size_t i = 0; i < length; ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, SampleRateSweep, testing::ValuesIn (sweepCases()), caseName);
