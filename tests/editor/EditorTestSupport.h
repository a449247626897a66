#pragma once

#include <gtest/gtest.h>

#include "../DisplaySupport.h"
#include "../plugin/UserFolderTestSupport.h"
#include "../widgets/WidgetTestSupport.h"
#include "editor/ScaleMenu.h"
#include "editor/TidewellAudioProcessorEditor.h"
#include "plugin/PresetLibrary.h"
#include "plugin/TidewellAudioProcessor.h"
#include "plugin/UserSettings.h"

#include <dlfcn.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The Linux message loop's own step: dispatches one pending message, or
// returns false when none is waiting. Tests have no modal loop to run.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Whether a popup menu was open; closes it and lets the framework delete it.
inline bool closeMenus()
{
    const auto wasOpen = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();
    return wasOpen;
}

// A fresh user application-data folder for one test: settings and presets
// live there while the test runs.
using testsupport::ScratchUserFolder;
using testsupport::ignoreXErrors;

// The primary display's work area as the editor sees it, for one scope;
// nothing means no display.
class ScopedUserArea
{
public:
    explicit ScopedUserArea (std::optional<juce::Rectangle<int>> area) { set (area); }
    ~ScopedUserArea() { setUserAreaSource ({}); }

    static void set (std::optional<juce::Rectangle<int>> area)
    {
        setUserAreaSource ([area] { return area; });
    }
};

inline juce::Rectangle<int> workArea (int width, int height)
{
    return { 0, 0, width, height };
}

// The editor's children in their z-order: what the editor adds, bottom to top.
enum Child
{
    valueLabelChild = 0,
    presetLabelChild = 1,
    firstKnobChild = 2, // knobs 0..11
    previousChild = 14,
    nextChild = 15,
    firstSpinnerChild = 16, // STAGES, SHIMMER, SATURATE
    stereoChild = 19,
    freezeChild = 20,
    overlayChild = 21
};

// A processor over a scratch user folder and a display of 1920 x 1040; the
// editor is opened by the test, so that it can set parameters first.
class EditorTest : public testing::Test
{
protected:
    // The settings are process-wide: every test starts from the default,
    // before the processor writes them into the fresh folder.
    EditorTest()
    {
        corvalune::UserSettings::uiScaling = 100;
        processor = std::make_unique<TidewellAudioProcessor>();
    }

    ~EditorTest() override
    {
        closeMenus();
        editor.reset();
        window.removeFromDesktop();
    }

    TidewellAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<TidewellAudioProcessorEditor> (*processor);
        return *editor;
    }

    // A window on the display holding the editor, as a plug-in host's window
    // does, so that mouse events travel through the framework's own dispatch:
    // hit-testing, the editor's scale and its listeners.
    void putOnDesktop()
    {
        ignoreXErrors();
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    template <typename Type>
    Type& child (int index) const
    {
        auto* found = dynamic_cast<Type*> (editor->getChildComponent (index));
        if (found == nullptr)
            throw std::runtime_error ("no child of that type at " + std::to_string (index));

        return *found;
    }

    juce::Label& valueLabel() const { return child<juce::Label> (valueLabelChild); }
    juce::Label& presetLabel() const { return child<juce::Label> (presetLabelChild); }
    ModalOverlay& overlay() const { return child<ModalOverlay> (overlayChild); }

    juce::RangedAudioParameter& parameter (int index) const
    {
        return *processor->parameters.getParameter (corvalune::parameterIds[index]);
    }

    void setParameter (int index, float value) const
    {
        parameter (index).setValueNotifyingHost (value);
    }

    ScratchUserFolder folder;
    ScopedUserArea userArea { workArea (1920, 1040) };
    std::unique_ptr<TidewellAudioProcessor> processor;
    std::unique_ptr<TidewellAudioProcessorEditor> editor;
    juce::Component window;
};

// Moves and presses the main mouse through an editor's window, as the
// display would.
class Pointer
{
public:
    explicit Pointer (juce::Component& windowToUse) : window (windowToUse) {}

    ~Pointer()
    {
        // Park the mouse outside, so that the next test starts from nowhere.
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -100.0f, -100.0f },
                                    {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void moveTo (juce::Component& target, std::optional<juce::Point<float>> local = {})
    {
        send (target, local, {});
    }

    void click (juce::Component& target, std::optional<juce::Point<float>> local = {})
    {
        send (target, local, {});
        send (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (target, local, {});
    }

private:
    void send (juce::Component& target, std::optional<juce::Point<float>> local, juce::ModifierKeys buttons)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        const auto point = local.value_or (target.getLocalBounds().getCentre().toFloat());
        const auto global = target.localPointToGlobal (point);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (global),
                                buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    juce::Component& window;
};

// A mouse event as a listener of `component` receives it: for sending enter
// and exit in an order the display would not.
using widgettest::mouseEventFor;

} // namespace editortest
