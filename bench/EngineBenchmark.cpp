// Real-time factor (seconds of audio rendered per CPU second) of the engine in
// its real configurations, and of JUCE's reverb on the same input.

#include "engine/ParameterHandOver.h"
#include "engine/ReverbEngine.h"
#include "engine/Sine.h"
#include "plugin/ParameterTable.h"

#include <juce_dsp/juce_dsp.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int blocksPerIteration = 94; // about one second of audio

struct Input
{
    std::vector<float> left, right;

    Input() : left (blockSize * blocksPerIteration), right (left.size())
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = distribution (generator);
            right[i] = distribution (generator);
        }
    }
};

const Input& input()
{
    static const Input shared;
    return shared;
}

void reportRealTime (benchmark::State& state)
{
    const double audioSeconds = (double) state.iterations() * blockSize * blocksPerIteration / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void configure (corvalune::ReverbEngine& engine, bool stereo, float shimmer)
{
    const float values[corvalune::numParameters] = { 1.0f, 0.8f, 0.6f, 0.5f, 0.5f, 0.6f, 0.1f, 0.8f, 0.4f, 0.3f,
                                                     0.8f, 0.6f, 0.7f, shimmer, stereo ? 1.0f : 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < corvalune::numParameters; ++i)
        engine.setParameter (i, (double) values[i]);
}

// The processor's routing: one engine on both sides, or one engine per side.
void processBlock (corvalune::ReverbEngine& first, corvalune::ReverbEngine& second, const Input& in, int block, float* outL, float* outR)
{
    const float* inL = in.left.data() + block * blockSize;
    const float* inR = in.right.data() + block * blockSize;
    if (first.isStereoMode())
        corvalune::ReverbEngine::processStereo (first, second, inL, inR, outL, outR, blockSize);
    else
        first.process (inL, inR, outL, outR, blockSize);
}

void engineBenchmark (benchmark::State& state, bool stereo, float shimmer)
{
    auto first = std::make_unique<corvalune::ReverbEngine> (sampleRate, false);
    auto second = std::make_unique<corvalune::ReverbEngine> (sampleRate, true);
    configure (*first, stereo, shimmer);
    configure (*second, stereo, shimmer);

    const auto& in = input();
    std::vector<float> outL (blockSize), outR (blockSize);

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerIteration; ++block)
            processBlock (*first, *second, in, block, outL.data(), outR.data());
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }

    reportRealTime (state);
}

// Time per sine for engine-like arguments (2 pi times a phase in 0..1), in
// batches of the engine's size.
void sineCost (benchmark::State& state)
{
    constexpr int batch = 64; // a 512-sample block's updates
    std::vector<float> arguments (4096), sines (arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = 6.2831855f * (float) ((i * 2654435761u) % 4096u) / 4096.0f;

    for (auto _ : state)
    {
        for (size_t first = 0; first < arguments.size(); first += batch)
            corvalune::sinesOf (arguments.data() + first, sines.data() + first, batch);
        benchmark::DoNotOptimize (sines.data());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) arguments.size());
    state.counters["per_sine"] = benchmark::Counter ((double) state.iterations() * (double) arguments.size(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void monoSumShimmerOff (benchmark::State& state) { engineBenchmark (state, false, 0.0f); }
void monoSumShimmerUpDown (benchmark::State& state) { engineBenchmark (state, false, 1.0f); }
void stereoShimmerOff (benchmark::State& state) { engineBenchmark (state, true, 0.0f); }
void stereoShimmerUpDown (benchmark::State& state) { engineBenchmark (state, true, 1.0f); }

//==============================================================================
// The engine while a control moves: it follows a triangle 0.3 <-> 0.7 with a
// 2 s period, one change per 512-sample block, as a host's automation or an
// LFO rides it. The argument is the control's index; -1 moves none (the same
// settings, still), 17 moves all seventeen at once.
void movingControl (benchmark::State& state)
{
    const auto moving = (int) state.range (0);
    state.SetLabel (moving < 0 ? "still" : (moving == corvalune::numParameters ? "all seventeen" : corvalune::parameterIds[moving]));

    auto first = std::make_unique<corvalune::ReverbEngine> (sampleRate, false);
    auto second = std::make_unique<corvalune::ReverbEngine> (sampleRate, true);
    configure (*first, false, 0.0f);
    configure (*second, false, 0.0f);

    const auto& in = input();
    std::vector<float> outL (blockSize), outR (blockSize);
    int64_t blocks = 0;

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerIteration; ++block, ++blocks)
        {
            // As the hand-over lands a block's changes: all at once.
            const double phase = (double) (blocks % 188) / 188.0; // 188 blocks: 2 s
            double values[corvalune::numParameters];
            std::fill (std::begin (values), std::end (values), 0.3 + 0.8 * (phase < 0.5 ? phase : 1.0 - phase));
            if (moving >= 0)
                for (auto* engine : { first.get(), second.get() })
                    engine->setParameters (values, moving == corvalune::numParameters ? ~0u : 1u << moving);

            processBlock (*first, *second, in, block, outL.data(), outR.data());
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }

    reportRealTime (state);
}

//==============================================================================
// The audio thread's cost of one small host block (64 samples at 48 kHz, 1.33
// ms) in which an event lands, beside a steady block: a state restore or
// preset load (seventeen values and a memory clear through the hand-over), a
// Stereo toggle, and a new instance's first block. Times are per block.
constexpr int eventBlock = 64;

enum class Event
{
    none,
    restore,
    presetLoad,
    stereoToggle,
    firstBlock
};

struct EventRig
{
    std::unique_ptr<corvalune::ReverbEngine> first, second;
    corvalune::ParameterHandOver handOver;
    std::vector<float> outL = std::vector<float> (eventBlock), outR = std::vector<float> (eventBlock);
    int block = 0;

    void build()
    {
        first = std::make_unique<corvalune::ReverbEngine> (sampleRate, false);
        second = std::make_unique<corvalune::ReverbEngine> (sampleRate, true);
        configure (*first, false, 0.0f);
        configure (*second, false, 0.0f);
    }

    void pushPreset (float decay, float stereo)
    {
        const float values[corvalune::numParameters] = { 1.0f, 0.8f, decay, 0.5f, 0.5f, 0.6f, 0.1f, 0.8f, 0.4f, 0.3f,
                                                         0.8f, 0.6f, 0.7f, 0.0f, stereo, 0.0f, 0.0f };
        for (int i = 0; i < corvalune::numParameters; ++i)
            handOver.pushParameter (i, (double) values[i]);
        handOver.requestReset();
    }

    // What the host thread does before the block; not timed.
    void prepareEvent (Event event)
    {
        switch (event)
        {
            case Event::restore: pushPreset (0.6f, 0.0f); break;
            case Event::presetLoad: pushPreset (block % 2 == 0 ? 0.3f : 0.6f, 0.0f); break;
            case Event::stereoToggle: handOver.pushParameter (corvalune::stereoIndex, first->isStereoMode() ? 0.0 : 1.0); break;
            case Event::firstBlock:
                build();
                pushPreset (0.6f, 0.0f);
                break;
            case Event::none: break;
        }
        ++block;
    }

    // The processor's block: hand-over at the grid point, then the engines.
    void processBlock()
    {
        const auto& in = input();
        const float* inL = in.left.data() + (block % 512) * eventBlock;
        const float* inR = in.right.data() + (block % 512) * eventBlock;
        handOver.applyPending (*first, *second);
        if (first->isStereoMode())
            corvalune::ReverbEngine::processStereo (*first, *second, inL, inR, outL.data(), outR.data(), eventBlock);
        else
            first->process (inL, inR, outL.data(), outR.data(), eventBlock);
        benchmark::DoNotOptimize (outL.data());
        ++block;
    }
};

void eventBlockCost (benchmark::State& state)
{
    const auto event = (Event) state.range (0);
    const char* const names[] = { "steady block", "state restore", "preset load", "Stereo toggle", "first block" };
    state.SetLabel (names[(int) event]);

    EventRig rig;
    rig.build();
    for (int warm = 0; warm < 100; ++warm)
        rig.processBlock();

    for (auto _ : state)
    {
        // Steady blocks between events, as in a session, keep the caches warm.
        state.PauseTiming();
        for (int steady = 0; steady < 8; ++steady)
            rig.processBlock();
        rig.prepareEvent (event);
        state.ResumeTiming();
        rig.processBlock();
    }
}

void juceReverb (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.wetLevel = 0.4f;
    parameters.dryLevel = 1.0f;
    reverb.setParameters (parameters);
    reverb.prepare ({ (double) sampleRate, (juce::uint32) blockSize, 2 });

    const auto& in = input();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerIteration; ++block)
        {
            buffer.copyFrom (0, 0, in.left.data() + block * blockSize, blockSize);
            buffer.copyFrom (1, 0, in.right.data() + block * blockSize, blockSize);
            juce::dsp::AudioBlock<float> audio (buffer);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTime (state);
}
} // namespace

BENCHMARK (monoSumShimmerOff)->Unit (benchmark::kMillisecond);
BENCHMARK (monoSumShimmerUpDown)->Unit (benchmark::kMillisecond);
BENCHMARK (stereoShimmerOff)->Unit (benchmark::kMillisecond);
BENCHMARK (stereoShimmerUpDown)->Unit (benchmark::kMillisecond);
BENCHMARK (sineCost);
BENCHMARK (juceReverb)->Unit (benchmark::kMillisecond);
BENCHMARK (eventBlockCost)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (movingControl)->Arg (-1)->Arg (corvalune::earlySizeIndex)->Arg (corvalune::lateSizeIndex)->Arg (corvalune::modulateIndex)->Arg (corvalune::numParameters)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
