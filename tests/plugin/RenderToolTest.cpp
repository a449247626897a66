/*
 * Runs the render tool as a separate program and checks its contract. A bad command line gives
 * exit code 2 with a one-line message naming the culprit, an input, output or preset file that
 * cannot be read or written gives 1, and success gives 0. Each test gets a scratch home whose
 * .config is the application-data folder, set for the tool through HOME and for this process
 * through setApplicationDataFolder, so presets the tool saves can be found here through
 * presetFolder(). Rendering tests read the WAV files back to check format, length and samples, and
 * compare whole files byte for byte to show that block sizes leave the output unchanged.
 */
#include "plugin/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
struct Result
{
    // -1 when the tool could not be started; otherwise the tool's own exit code.
    int exitCode;
    // Standard output and standard error together.
    juce::String output;
};

// The tool is a new plug-in instance and reads the user's folder, so it runs
// with a scratch home: ~/.config there is the application-data folder. A
// Windows program's folder cannot be moved that way; the tests use the real
// one there, which under scripts/wine-run is a fresh prefix's empty folder.
Result runTool (const juce::StringArray& arguments, [[maybe_unused]] const juce::File& home)
{
#if JUCE_WINDOWS
    juce::StringArray command { CORVALUNE_RENDER_TOOL };
#else
    // env sets HOME for the child only; this process's HOME is untouched.
    juce::StringArray command { "/usr/bin/env", "HOME=" + home.getFullPathName(), CORVALUNE_RENDER_TOOL };
#endif
    command.addArray (arguments);

    juce::ChildProcess process;
    // A failed start returns -1 with no output, which fails every exit-code check.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, {} };

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // JUCE's Windows reader may stop when the child exits, just before its
    // last write arrives; what is left in the pipe is read now.
    output += process.readAllProcessOutput();
    return { (int) process.getExitCode(), output };
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and true lets it delete the stream if opening fails; a file that
    // is not a WAV gives a null reader.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

class RenderTool : public testing::Test
{
protected:
    // Used only for a unique path: folder is that path used as a directory, and TearDown removes
    // it.
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();
    juce::File home = folder.getChildFile ("home");
    // Captured at construction, before SetUp changes the folder, and restored in TearDown so later
    // tests see the earlier setting.
    const juce::File previousUserFolder = corvalune::getApplicationDataFolder();

    // A user with an empty preset folder, for whom the tool starts with every
    // value at 0 and writes no factory preset.
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
#if JUCE_WINDOWS
        corvalune::setApplicationDataFolder ({});
#else
        corvalune::setApplicationDataFolder (home.getChildFile (".config"));
#endif
        // The preset folder is made so that listPresets and the tool both find an existing, empty
        // folder.
        ASSERT_TRUE (corvalune::presetFolder().createDirectory().wasOk());
        if (! corvalune::listPresets().isEmpty())
            GTEST_SKIP() << "needs a user without presets (run it under scripts/wine-run)";
    }

    void TearDown() override
    {
#if JUCE_WINDOWS
        // On Windows the real folder is used, so the preset the save test writes there is removed
        // here; elsewhere it goes with the scratch folder.
        corvalune::presetFolder().getChildFile ("Tool Made.xml").deleteFile();
#endif
        corvalune::setApplicationDataFolder (previousUserFolder);
        folder.deleteRecursively();
    }

    // Binds the free helper to this test's home.
    Result runTool (const juce::StringArray& arguments) const { return ::runTool (arguments, home); }
};
} // namespace

TEST_F (RenderTool, RefusesBadCommandLinesWithExitCodeTwo)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* mentions;
    };
    // Each case names text its one-line message must contain. Size is not a parameter id;
    // Decay=1.5 lies outside 0..1; a list of only zero block sizes is refused, although
    // 0,100,512,3 is accepted elsewhere. --impulse 1 --tail 0.5 ends at 1.5 s, so changes at 2 s
    // and at exactly 1.5 s are both refused. 1000000 Hz for 3000 s is 3 000 000 000 samples, more
    // than a signed 32-bit count holds.
    const Case cases[] = {
        { { "--set", "Size=0.5", "--impulse", "1", "x.wav" }, "Size" },
        { { "--set", "Decay=1.5", "--impulse", "1", "x.wav" }, "Decay" },
        { { "--set", "Decay=abc", "--impulse", "1", "x.wav" }, "Decay" },
        { { "--set", "Decay=nan", "--list" }, "Decay" },
        { { "--block", "0", "--impulse", "1", "x.wav" }, "--block" },
        { { "--rate", "fast", "--impulse", "1", "x.wav" }, "--rate" },
        { { "--impulse", "1" }, "output" },
        { { "--frobnicate" }, "--frobnicate" },
        { { "--save-preset", "../x" }, "../x" },
        { { "--save-preset-file", "a:b.xml" }, "a:b" },
        { { "--preset", "a/b", "--list" }, "a/b" },
        { { "--preset", "A", "--preset-file", "B.xml", "--list" }, "--preset-file" },
        { { "--save-preset", "A", "--impulse", "1" }, "output" },
        { { "--change", "1:Wet", "--impulse", "1", "x.wav" }, "--change" },
        { { "--change", "x:Wet=1", "--impulse", "1", "x.wav" }, "--change" },
        { { "--change", "1:Size=1", "--impulse", "1", "x.wav" }, "Size" },
        { { "--change", "1:Wet=2", "--impulse", "1", "x.wav" }, "Wet" },
        { { "--blocks", "0,0", "--impulse", "1", "x.wav" }, "--blocks" },
        { { "--blocks", "64,x", "--impulse", "1", "x.wav" }, "'x' in" },
        { { "--blocks", "64,,8", "--impulse", "1", "x.wav" }, "'' in" },
        { { "--blocks", "random:x", "--impulse", "1", "x.wav" }, "--blocks" },
        { { "--block", "256", "--blocks", "64,512", "--impulse", "1", "x.wav" }, "--blocks" },
        { { "--change", "4000:Wet=1", "--impulse", "1", "x.wav" }, "0..3600 seconds" },
        { { "--change", "2:Wet=1", "--impulse", "1", "--tail", "0.5", "x.wav" }, "render's end at 1.5 s" },
        { { "--change", "1.5:Wet=1", "--impulse", "1", "--tail", "0.5", "x.wav" }, "render's end" },
        // Lengths that do not fit in memory, or in a sample count.
        { { "--rate", "1000000", "--impulse", "3000", "x.wav" }, "longest render" },
        { { "--rate", "1000000", "--tail", "3000", "--demo", "x.wav" }, "longest render" },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, 2) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        // trimEnd drops the final newline, so any newline still found means the message runs over
        // more than one line.
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << "error should be one line: " << result.output;
    }
}

TEST_F (RenderTool, UnreadableInputOrUnwritableOutputIsExitCodeOne)
{
    // Input and output are given as positional arguments; the error must name the missing input.
    const auto missingInput = runTool ({ folder.getChildFile ("missing.wav").getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() });
    EXPECT_EQ (missingInput.exitCode, 1);
    EXPECT_TRUE (missingInput.output.contains ("missing.wav"));

    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    EXPECT_EQ (runTool ({ notAudio.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }).exitCode, 1);

    const auto unwritable = folder.getChildFile ("no/such/folder/out.wav");
    // The output's folder does not exist, and the tool must fail without creating it. out.wav must
    // also be absent, so neither earlier failed run left it behind.
    EXPECT_EQ (runTool ({ "--impulse", "0.1", unwritable.getFullPathName() }).exitCode, 1);
    EXPECT_FALSE (unwritable.exists());
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (RenderTool, ImpulseRendersExactlyItsLengthAsFloatStereo)
{
    const auto out = folder.getChildFile ("ir.wav");
    // 0.5 s at 44100 Hz is exactly 22050 samples, with nothing added past that length.
    const auto result = runTool ({ "--impulse", "0.5", "--set", "Wet=1", "--set", "Decay=0.6", "--rate", "44100", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, 22050);

    juce::AudioBuffer<float> audio (2, 22050);
    reader->read (&audio, 0, 22050, 0, true, true);
    // The second half, samples 11025 to 22049, must not be silent.
    EXPECT_GT (audio.getRMSLevel (0, 11025, 11025), 1.0e-4f) << "the reverb tail should be audible";
}

TEST_F (RenderTool, DemoAppendsTheReportedTailAndMonoFilesUseTheMonoLayout)
{
    const auto demo = folder.getChildFile ("demo.wav");
    // With decay and sizes at 0 the tail is short, so a length of 7 to 9 seconds at 48000 Hz
    // bounds the demo input plus its reported tail.
    ASSERT_EQ (runTool ({ "--demo", "--set", "Dry=1", "--set", "Decay=0", "--set", "Diffuse=1", "--set", "EarlySize=0", "--set", "LateSize=0",
                          "--set", "Stages=0", demo.getFullPathName() })
                   .exitCode,
               0);
    auto demoReader = openWav (demo);
    ASSERT_NE (demoReader, nullptr);
    EXPECT_GT (demoReader->lengthInSamples, 48000 * 7);
    EXPECT_LT (demoReader->lengthInSamples, 48000 * 9);

    // A mono file in: the output is stereo, with the input's rate and the given tail.
    const auto mono = folder.getChildFile ("mono.wav");
    {
        juce::WavAudioFormat wav;
        // A 0.1 s mono file: 2205 samples at 22050 Hz, 16-bit, with one 0.5 sample at the start.
        // 0.5 is stored exactly in 16 bits, so it can be compared with EXPECT_FLOAT_EQ.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (mono.createOutputStream().release(), 22050.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> audio (1, 2205);
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        writer->writeFromAudioSampleBuffer (audio, 0, 2205);
    }

    const auto out = folder.getChildFile ("mono-out.wav");
    // With --tail 0.5 the output is 2205 + 0.5 * 22050 = 13230 samples, at the input's rate.
    ASSERT_EQ (runTool ({ "--set", "Dry=1", "--tail", "0.5", mono.getFullPathName(), out.getFullPathName() }).exitCode, 0);
    auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    EXPECT_EQ (reader->lengthInSamples, 2205 + 11025);

    juce::AudioBuffer<float> audio (2, 4);
    reader->read (&audio, 0, 4, 0, true, true);
    EXPECT_FLOAT_EQ (audio.getSample (0, 0), 0.5f); // the dry input reaches both sides
    EXPECT_FLOAT_EQ (audio.getSample (1, 0), 0.5f);
}

TEST_F (RenderTool, ListShowsEveryParameterAfterTheSettings)
{
    // Decay is set twice; the last setting, 0, wins and is shown as 50 ms.
    const auto result = runTool ({ "--list", "--set", "Decay=1", "--set", "Shimmer=1", "--set", "Decay=0" });
    ASSERT_EQ (result.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (result.output.trim());
    // The first line names the preset ("-----" when none is loaded) and the last describes the
    // block grid.
    ASSERT_EQ (lines.size(), 19) << result.output;
    EXPECT_EQ (lines[18], "grid: chunks of 512 samples (host blocks of at most 512)");
    EXPECT_TRUE (lines[0].contains ("-----"));
    EXPECT_TRUE (lines[3].contains ("Decay") && lines[3].contains ("50 ms")) << lines[3];
    EXPECT_TRUE (lines[14].contains ("Shimmer") && lines[14].contains ("+ U/D")) << lines[14];
    EXPECT_TRUE (lines[5].contains ("EarlySize") && lines[5].contains ("Early Size")) << lines[5];
}

// Automation and the host's block sizes: a Wet ride and a Freeze press
// rendered in random blocks, and at other buffer settings, are the same
// samples as in blocks of 512.
TEST_F (RenderTool, AutomationInAnyBlocksRendersTheSameSamples)
{
    // Every variant uses the same settings, changes and demo input; only the arguments in extra
    // differ.
    const auto render = [this] (const char* name, juce::StringArray extra) {
        const auto out = folder.getChildFile (name);
        juce::StringArray arguments { "--set", "Wet=0.6", "--change", "0.3:Wet=1", "--change", "0.5:Freeze=1",
                                      "--change", "0.9:Freeze=0", "--tail", "0.5", "--demo", out.getFullPathName() };
        arguments.addArray (extra);
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return out;
    };

    const auto full = render ("full.wav", {});
    // Random block sizes, a cycle that includes zero-length blocks, and smaller or larger host
    // blocks must all give the same bytes as the default run.
    EXPECT_TRUE (full.hasIdenticalContentTo (render ("random.wav", { "--blocks", "random:7" })));
    EXPECT_TRUE (full.hasIdenticalContentTo (render ("cycled.wav", { "--blocks", "0,100,512,3" })));
    EXPECT_TRUE (full.hasIdenticalContentTo (render ("small.wav", { "--block", "64" })));
    EXPECT_TRUE (full.hasIdenticalContentTo (render ("large.wav", { "--block", "2048" })));
    // A second change at 0.3 s back to 0.6 must alter the file, so the equal comparisons above
    // could not pass if the ride were lost.
    EXPECT_FALSE (full.hasIdenticalContentTo (render ("unchanged.wav", { "--change", "0.3:Wet=0.6" })));

    const auto listed = runTool ({ "--list", "--block", "2048" });
    // The host block size changes; the 512-sample chunk grid does not.
    EXPECT_TRUE (listed.output.contains ("grid: chunks of 512 samples (host blocks of at most 2048)")) << listed.output;
}

TEST_F (RenderTool, SavesPresetsAndLoadsThemBeforeTheSettings)
{
    // No audio asked for: the preset is written and nothing else.
    auto saved = runTool ({ "--set", "Decay=0.7", "--set", "Shimmer=1", "--save-preset", "Tool Made" });
    // No output file is named, so the run only saves the preset, under the name given to
    // --save-preset.
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto userPreset = corvalune::presetFolder().getChildFile ("Tool Made.xml");
    EXPECT_TRUE (userPreset.loadFileAsString().endsWith ("<PresetName>Tool Made</PresetName></Corvalune>"));

    const auto file = folder.getChildFile ("Bright Room.xml");
    const auto ir = folder.getChildFile ("ir.wav");
    // Loads Tool Made, adds Wet=1 and saves to a file. The stored name comes from the file name
    // without .xml.
    saved = runTool ({ "--preset", "Tool Made", "--set", "Wet=1", "--save-preset-file", file.getFullPathName(), "--impulse", "0.2", ir.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE (file.loadFileAsString().contains ("<PresetName>Bright Room</PresetName>"));
    EXPECT_TRUE (ir.existsAsFile()) << "a render asked for as well still happens";

    // --set Decay=0 comes before --preset-file here, yet it shows in the listing: settings apply
    // after the preset whatever their order.
    const auto listed = runTool ({ "--set", "Decay=0", "--preset-file", file.getFullPathName(), "--list" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    const auto lines = juce::StringArray::fromLines (listed.output.trim());
    ASSERT_EQ (lines.size(), 19) << listed.output;
    EXPECT_EQ (lines[0], "preset: Bright Room");
    EXPECT_TRUE (lines[2].contains ("0.0 dB")) << "Wet came from the preset file: " << lines[2];
    EXPECT_TRUE (lines[3].contains ("50 ms")) << "--set applies after the preset: " << lines[3];
    // Shimmer=1 from the first run has come through both presets.
    EXPECT_TRUE (lines[14].contains ("+ U/D")) << lines[14];
}

TEST_F (RenderTool, PresetsThatDoNotLoadAreExitCodeOne)
{
    const auto notXml = folder.getChildFile ("notxml.xml");
    notXml.replaceWithText ("not XML at all");
    const auto foreign = folder.getChildFile ("foreign.xml");
    foreign.replaceWithText ("<Other><PresetName>Foreign</PresetName></Other>");

    // A missing preset, a missing file, text that is not XML, a foreign root, a folder given as a
    // file, and a save into a missing folder: each must fail with code 1 and a single line.
    const juce::StringArray cases[] = {
        { "--preset", "Missing", "--list" },
        { "--preset-file", folder.getChildFile ("missing.xml").getFullPathName(), "--list" },
        { "--preset-file", notXml.getFullPathName(), "--impulse", "0.1", folder.getChildFile ("out.wav").getFullPathName() },
        { "--preset-file", foreign.getFullPathName(), "--list" },
        { "--preset-file", folder.getFullPathName(), "--list" },
        { "--save-preset-file", folder.getChildFile ("no/such/folder/x.xml").getFullPathName() },
    };

    for (const auto& arguments : cases)
    {
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 1) << arguments.joinIntoString (" ") << "\n"
                                       << result.output;
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << "error should be one line: " << result.output;
    }

    // The only case that names an output file failed before writing it.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}
