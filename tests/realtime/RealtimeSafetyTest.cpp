/*
 * Runs the plugin processor's processBlock on a dedicated thread marked by ScopedProcessing.
 * Meanwhile the test thread and an automation thread change parameters, restore state and reset
 * the processor. The test then checks that no heap allocation, free or mutex lock was counted.
 * AudioThread reports how many blocks it has finished, and waitForBlocks uses that count to make
 * sure each setting actually reaches processBlock. A second test confirms that the counters are
 * live by allocating and locking inside a scope.
 */
#include "AudioThreadGuard.h"
#include "plugin/PresetLibrary.h"
#include "plugin/TidewellAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// The audio thread: processes blocks of changing sizes until told to stop,
// counting only what happens inside processBlock.
class AudioThread
{
public:
    // The thread starts in the initializer list. It is declared after processor, running and
    // blocks, so those members are already initialised when run() begins.
    explicit AudioThread (TidewellAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        // The loop stops after its current block, and join waits for it, so the processor outlives
        // every processBlock call.
        running = false;
        thread.join();
    }

    [[nodiscard]] long blocksDone() const noexcept { return blocks.load(); }

private:
    void run()
    {
        // The buffer is sized for the largest entry in sizes, 4096. It and the random generator
        // are created outside the counted scope.
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        juce::Random random (1);
        // The sizes include a single-sample block, odd sizes and 4096, so processBlock sees sizes
        // both above and below the 512 it was prepared with.
        const int sizes[] = { 512, 1, 511, 4096, 64, 1025 };

        for (int i = 0; running; ++i)
        {
            const int n = sizes[i % 6];
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < n; ++s)
                    buffer.setSample (c, s, random.nextFloat() - 0.5f);

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            {
                audiothread::ScopedProcessing scope;
                processor.processBlock (block, midi);
            }
            // The counter is incremented after the scope closes, so a block counted as done has
            // fully finished.
            ++blocks;
        }
    }

    TidewellAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread thread;
};

void waitForBlocks (const AudioThread& audio, long count)
{
    // The target counts from the blocks done at the time of the call, so the wait always covers
    // count new blocks.
    const long target = audio.blocksDone() + count;
    while (audio.blocksDone() < target)
        std::this_thread::yield();
}

void set (TidewellAudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost (value);
}
} // namespace

// Every mode, shimmer voice, saturation curve and freeze, reached by
// automation from other threads, by state restores and host resets, while the
// audio thread runs: processBlock never allocates, frees or locks.
TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrLocks)
{
    // The application data folder points at a temporary path for this test; it is deleted and
    // unset at the end.
    juce::TemporaryFile folder;
    corvalune::setApplicationDataFolder (folder.getFile());

    // A stereo and a mono input layout are checked, each with a fresh processor.
    for (int inputs : { 2, 1 })
    {
        auto processor = std::make_unique<TidewellAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, 512);

        juce::MemoryBlock savedState;
        processor->getStateInformation (savedState);

        // The counters are zeroed after prepareToPlay and the state save, so what those calls
        // allocate is not counted.
        audiothread::resetCounts();
        {
            AudioThread audio (*processor);

            // A second thread automates everything at once.
            std::atomic<bool> automating { true };
            std::thread automation ([&] {
                juce::Random random (2);
                while (automating)
                    for (int index = 0; index < corvalune::numParameters; ++index)
                        set (*processor, index, random.nextFloat());
            });

            // These loops make 2 × 6 × 3 = 36 combinations. Shimmer 0 to 5 maps to 0, 0.2 … 1 and
            // saturate 0 to 2 maps to 0, 0.5, 1. Freeze is on only when saturate is 1.
            for (float stereo : { 0.0f, 1.0f })
                for (int shimmer = 0; shimmer < 6; ++shimmer)
                    for (int saturate = 0; saturate < 3; ++saturate)
                    {
                        set (*processor, corvalune::stereoIndex, stereo);
                        set (*processor, corvalune::shimmerIndex, (float) shimmer / 5.0f);
                        set (*processor, corvalune::saturateIndex, (float) saturate / 2.0f);
                        set (*processor, corvalune::freezeIndex, saturate == 1 ? 1.0f : 0.0f);
                        // Four new blocks run at each setting before the next change, so every
                        // combination is processed.
                        waitForBlocks (audio, 4);

                        // State restores happen at each saturate 2 step, and resets at shimmer 3
                        // otherwise, both while blocks keep running.
                        if (saturate == 2)
                            processor->setStateInformation (savedState.getData(), (int) savedState.getSize());
                        else if (shimmer == 3)
                            processor->reset(); // as a host does when it stops or starts a bounce
                    }

            automating = false;
            automation.join();
            waitForBlocks (audio, 4);
        }

        // The counts are read after the audio thread has been joined, so no block is still adding
        // to them.
        const auto counts = audiothread::counts();
        EXPECT_EQ (counts.allocations, 0) << inputs << " input channel(s)";
        EXPECT_EQ (counts.frees, 0) << inputs << " input channel(s)";
        EXPECT_EQ (counts.locks, 0) << inputs << " input channel(s)";
    }

    folder.getFile().deleteRecursively();
    corvalune::setApplicationDataFolder ({});
}

// The counters do count: an allocation inside the guarded scope shows.
TEST (RealtimeSafety, GuardSeesAllocationsAndLocks)
{
    audiothread::resetCounts();
    {
        audiothread::ScopedProcessing scope;
        juce::String text ("a string long enough for the heap");
        // Growing a heap-backed string reallocates and frees, which gives at least one allocation
        // and one free.
        text << " and a little more";
        std::mutex mutex;
        // On this platform std::mutex locks through pthread_mutex_lock, so exactly one lock is
        // counted.
        const std::lock_guard<std::mutex> lock (mutex);
    }
    EXPECT_GE (audiothread::counts().allocations, 1);
    EXPECT_GE (audiothread::counts().frees, 1);
    EXPECT_EQ (audiothread::counts().locks, 1);
}
