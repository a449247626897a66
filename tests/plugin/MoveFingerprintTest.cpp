/*
 * Renders one processor setup under many parameter moves and compares a 64-bit hash of every
 * output sample with a fixed table. Each case starts from the basis values and feeds the same
 * burst signal. It is rendered either by OfflineRenderer, with a sorted list of timed changes and
 * a block pattern, or by a hand-driven loop of 300-sample blocks that restores a state or resets
 * at sample 30000. The test gathers the cases in the table's order and checks the name and hash of
 * each; with the environment variable set, it prints lines in the table's own format instead.
 */
#include "ProcessorTestSupport.h"
#include "tools/render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace testsupport;

// The processor's output to the bit while controls move: each control ridden
// once per host block and jumped between grid points, all of them at once, a
// state restore and a host's reset while audio plays. A restructuring of how
// values move must leave every fingerprint as it is; a change meant to alter
// how a move sounds regenerates them (CORVALUNE_PRINT_GOLDEN=1) and says why.
namespace
{
constexpr double rate = 48000.0;
constexpr int length = 96000;
constexpr int rideStart = 24000;

// "Basic Reverb" with a longer decay, Dry muted.
constexpr float basis[corvalune::numParameters] = { 0.0f, 1.0f, 0.6f, 0.7f, 0.5f, 0.6f, 0.15f, 0.75f, 0.3f,
                                                    0.35f, 0.9f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f };

// Noise bursts of 100 ms every 400 ms, so that tails and onsets both move.
juce::AudioBuffer<float> bursts()
{
    // Makes five bursts: each 19200-sample period (400 ms) keeps its first 4800 samples (100 ms)
    // of seeded noise and zeroes the rest in both channels.
    auto buffer = noise (2, length, 11);
    for (int i = 0; i < length; ++i)
        if (i % 19200 >= 4800)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.0f);
    return buffer;
}

uint64_t fingerprintOf (const juce::AudioBuffer<float>& buffer)
{
    // Xors each sample's 32-bit pattern into the hash, then multiplies by a fixed constant, taking
    // channel 0 before channel 1. Because bits are compared, even -0.0 against 0.0 or a last-bit
    // rounding change alters the print.
    uint64_t hash = 1469598103934665603ull;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sample = buffer.getSample (channel, i);
            uint32_t bits;
            std::memcpy (&bits, &sample, sizeof (bits));
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

// A triangle 0.3 <-> 0.7 (a period of 24 blocks), one change per block.
void addRide (std::vector<OfflineRenderer::Change>& changes, int index)
{
    // Places changes every 512 samples from 24000 until before 84000, 118 in all, which leaves the
    // last 12000 samples for the tail after the ride stops.
    for (int start = rideStart, k = 0; start < length - 12000; start += 512, ++k)
    {
        const int phase = k % 24;
        // Phase 0 gives 0.3, phase 12 gives 0.7, and phases 6 and 18 both give 0.5.
        const float value = 0.3f + 0.4f * (float) (phase < 12 ? phase : 24 - phase) / 12.0f;
        changes.push_back ({ start, index, value });
    }
}

uint64_t render (std::vector<OfflineRenderer::Change> changes, BlockPattern blocks)
{
    auto processor = makeProcessor();
    for (int index = 0; index < corvalune::numParameters; ++index)
        setParameter (*processor, index, basis[index]);

    // The stable sort keeps changes at the same sample in the order they were added, so in "ride
    // all" the 17 controls change in index order at each step.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    OfflineRenderer renderer;
    renderer.sampleRate = rate;
    renderer.blocks = blocks;
    renderer.largestBlock = 512;
    renderer.changes = std::move (changes);
    return fingerprintOf (renderer.render (*processor, bursts(), 0));
}

// A restore of another state (LATE SIZE, or Stereo, changed), or a host's
// reset, at a block's start while audio plays.
uint64_t renderInterrupted (bool restore, int changedIndex = 5)
{
    auto processor = makeProcessor();
    for (int index = 0; index < corvalune::numParameters; ++index)
        setParameter (*processor, index, basis[index]);
    prepare (*processor, 2, rate, 512);

    juce::MemoryBlock state;
    {
        auto source = makeProcessor();
        for (int index = 0; index < corvalune::numParameters; ++index)
            setParameter (*source, index, index == changedIndex ? (index == 5 ? 0.3f : 1.0f) : basis[index]);
        source->getStateInformation (state);
    }

    auto buffer = bursts();
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 300)
    {
        // 30000 is exactly 100 blocks of 300, so the restore or reset lands at a block start,
        // between two calls to processBlock.
        if (start == 30000)
        {
            if (restore)
                processor->setStateInformation (state.getData(), (int) state.getSize());
            else
                processor->reset();
        }
        // The block aliases buffer's channels from offset start, so buffer is processed in place
        // and ends up holding the output. 96000 is 320 whole blocks, so std::min never shortens
        // one.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (300, length - start));
        processor->processBlock (block, midi);
    }
    return fingerprintOf (buffer);
}

struct MoveCase
{
    std::string name;
    uint64_t fingerprint;
};

// Names in parameter index order; they build the case names, which must match the table's.
const char* const controlNames[corvalune::numParameters] = { "Dry", "Wet", "Decay", "Diffuse", "EarlySize", "LateSize",
                                                             "LowCut", "HighCut", "Modulate", "ModRate", "Lows", "Highs",
                                                             "Stages", "Shimmer", "Stereo", "Saturate", "Freeze" };

// name, fingerprint; the rides and jumps in index order, then the rest.
const MoveCase expected[] = {
    { "ride Dry", 0x42666557feec75f6ull },
    { "jump Dry", 0x847aef90e1c5b0beull },
    { "ride Wet", 0xeb24d4536ddd5c04ull },
    { "jump Wet", 0x353a888e0c88d4d4ull },
    { "ride Decay", 0x1636cd3466135ff5ull },
    { "jump Decay", 0x5f9384dcdf31b8bfull },
    { "ride Diffuse", 0xeb7f3da33d588a45ull },
    { "jump Diffuse", 0xeb49feeb223a61d6ull },
    { "ride EarlySize", 0x44f9ba2dea35feecull },
    { "jump EarlySize", 0x0b8320b8ed1b6a0dull },
    { "ride LateSize", 0xb580fd41ed660609ull },
    { "jump LateSize", 0x8936fd0057f293fbull },
    { "ride LowCut", 0x9bcc4a052b13a95dull },
    { "jump LowCut", 0xeae8545793a0e10full },
    { "ride HighCut", 0x38feb97bceaf8b09ull },
    { "jump HighCut", 0x03d0371b29fe6c45ull },
    { "ride Modulate", 0x0c46aedf324e0768ull },
    { "jump Modulate", 0x91df29619040f195ull },
    { "ride ModRate", 0x15d4cdf4c289bd0eull },
    { "jump ModRate", 0xd9ba88580ca61a6eull },
    { "ride Lows", 0xd4c74d76e6f2465full },
    { "jump Lows", 0x4db37727947c4357ull },
    { "ride Highs", 0x2f4b8bca11723557ull },
    { "jump Highs", 0xa4cd8d90e40af7abull },
    { "ride Stages", 0xe92a62e2bf142cb9ull },
    { "jump Stages", 0x64b41136de14ad66ull },
    { "ride Shimmer", 0x3cdfa25a82a3f9d4ull },
    { "jump Shimmer", 0x8941384211b30490ull },
    { "ride Stereo", 0x6c3fad53c6d8a499ull },
    { "jump Stereo", 0x07eb6b6b4eb27e94ull },
    { "ride Saturate", 0x85f98d3427f01089ull },
    { "jump Saturate", 0x6ad4cf10f3bdf404ull },
    { "ride Freeze", 0x71b9a27862cc487eull },
    { "jump Freeze", 0x8f7d7918e9137a69ull },
    { "ride all", 0xb67c38c9f8e91e93ull },
    { "restore", 0x61a7a70907b34873ull },
    { "restore Stereo", 0x07eb6b6b4eb27e94ull },
    { "reset", 0x46f1cb0115529354ull },
};
} // namespace

TEST (MoveFingerprints, EveryMoveRendersTheSameBits)
{
    // Set to any value, the variable switches the test to printing and skips every comparison.
    const bool print = std::getenv ("CORVALUNE_PRINT_GOLDEN") != nullptr;
    std::vector<MoveCase> cases;

    std::vector<OfflineRenderer::Change> all;
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        std::vector<OfflineRenderer::Change> ride;
        addRide (ride, index);
        // Every ride also goes into all, for the combined case.
        addRide (all, index);
        cases.push_back ({ std::string ("ride ") + controlNames[index], render (ride, BlockPattern::constant (512)) });

        // Between grid points, in the random blocks some hosts send.
        const float jumpTo = index == 13 ? 1.0f : (index >= 14 ? 1.0f - basis[index] : 0.3f);
        // Jumps at sample 30001, off the 512 grid. Shimmer (13) goes to 1.0, Stereo, Saturate and
        // Freeze (14 to 16) go to the other end from their basis, and the rest go to 0.3.
        cases.push_back ({ std::string ("jump ") + controlNames[index],
                           render ({ { 30001, index, jumpTo } }, BlockPattern::random (512, 5)) });
    }
    cases.push_back ({ "ride all", render (all, BlockPattern::constant (512)) });
    cases.push_back ({ "restore", renderInterrupted (true) });
    cases.push_back ({ "restore Stereo", renderInterrupted (true, 14) });
    cases.push_back ({ "reset", renderInterrupted (false) });

    for (size_t k = 0; k < cases.size(); ++k)
    {
        if (print)
        {
            std::printf ("    { \"%s\", 0x%016llxull },\n", cases[k].name.c_str(), (unsigned long long) cases[k].fingerprint);
            continue;
        }
        // Stops at the first case beyond the table's end; the name check catches cases that come
        // out of order.
        ASSERT_LT (k, std::size (expected)) << "no fingerprint for " << cases[k].name;
        EXPECT_EQ (cases[k].name, expected[k].name);
        EXPECT_EQ (cases[k].fingerprint, expected[k].fingerprint) << cases[k].name;
    }
}
