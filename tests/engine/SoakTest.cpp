#include "EngineTestSupport.h"
#include "engine/ParameterHandOver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace enginetest;
using namespace corvalune;

namespace
{
// Seconds of audio to render; the test script asks for ten minutes under the
// sanitizers, a plain run keeps it short.
double soakSeconds()
{
    if (const char* text = std::getenv ("CORVALUNE_SOAK_SECONDS"))
        return std::max (1.0, std::atof (text));
    return 30.0;
}
} // namespace

// Long run with every parameter automated at random between blocks of random
// size, through the same hand-over the plug-in uses: the output stays finite,
// and with Freeze off it stays bounded for bounded input.
TEST (Soak, RandomAutomationKeepsTheOutputFiniteAndBounded)
{
    constexpr int rate = 48000;
    ParameterHandOver handOver;
    auto first = std::make_unique<ReverbEngine> (rate, false);
    auto second = std::make_unique<ReverbEngine> (rate, true);

    std::mt19937 generator (20261213);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, 4096);

    const auto total = (long long) (soakSeconds() * rate);
    std::vector<float> inL (4096), inR (4096), outL (4096), outR (4096), silence (4096, 0.0f);
    float loudest = 0.0f;
    long long done = 0;

    while (done < total)
    {
        for (int index = 0; index < numParameters; ++index)
            if (unit (generator) < 0.3f)
                handOver.pushParameter (index, index == freezeIndex ? 0.0 : (double) unit (generator));
        if (unit (generator) < 0.01f)
            handOver.requestReset();

        const int n = blockSize (generator);
        for (int i = 0; i < n; ++i)
        {
            inL[(size_t) i] = unit (generator) * 2.0f - 1.0f;
            inR[(size_t) i] = unit (generator) * 2.0f - 1.0f;
        }

        for (int start = 0; start < n; start += chunkLength)
        {
            const int part = std::min (chunkLength, n - start);
            handOver.applyPending (*first, *second);
            float* l = outL.data() + start;
            float* r = outR.data() + start;

            if (first->isStereoMode())
            {
                first->process (inL.data() + start, silence.data(), l, silence.data(), part);
                second->process (silence.data(), inR.data() + start, silence.data(), r, part);
            }
            else
            {
                first->process (inL.data() + start, inR.data() + start, l, r, part);
            }
        }

        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (std::isfinite (outL[(size_t) i]) && std::isfinite (outR[(size_t) i])) << "after " << done + i << " samples";
            loudest = std::max ({ loudest, std::abs (outL[(size_t) i]), std::abs (outR[(size_t) i]) });
        }

        done += n;
    }

    EXPECT_LT (loudest, 20.0f);
    RecordProperty ("loudest", std::to_string (loudest));
}
