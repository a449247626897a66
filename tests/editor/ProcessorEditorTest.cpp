#include "EditorTestSupport.h"

#include <atomic>
#include <thread>

using namespace editortest;

namespace
{
// Audio running on its own thread while the test drives the editor.
class AudioThread
{
public:
    explicit AudioThread (TidewellAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
        }
    }

    TidewellAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

// The host's way in: the processor makes the editor, and a program name that
// changes on another thread reaches the open editor's label on the message
// thread.
TEST_F (EditorTest, ProcessorMakesTheEditorAndKeepsItsLabelCurrent)
{
    std::unique_ptr<juce::AudioProcessorEditor> hostEditor (processor->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<TidewellAudioProcessorEditor*> (hostEditor.get()), nullptr);

    std::thread host ([this] { processor->changeProgramName (0, "Night Hall"); });
    host.join();
    dispatchPendingMessages();

    const auto* label = dynamic_cast<juce::Label*> (hostEditor->getChildComponent (presetLabelChild));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "NIGHT HALL");

    // A change that arrives after the editor has closed touches nothing.
    processor->editorBeingDeleted (hostEditor.get());
    hostEditor.reset();
    std::thread late ([this] { processor->changeProgramName (0, "Later"); });
    late.join();
    dispatchPendingMessages();
    EXPECT_EQ (processor->getProgramName (0), "Later");
}

TEST_F (EditorTest, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    AudioThread audio (*processor);

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> hostEditor (processor->createEditorIfNeeded());
        ASSERT_NE (hostEditor, nullptr);
        window.addAndMakeVisible (*hostEditor);
        dispatchPendingMessages();
        setParameter (corvalune::decayIndex, (float) round / 20.0f);
        window.removeChildComponent (hostEditor.get());
        processor->editorBeingDeleted (hostEditor.get());
    }
}
