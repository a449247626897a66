#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RoundedPanel.h"

// A panel with a title, a one-line text field and a row of buttons. A click
// on a button reports the text and the button's index to the callback; the
// dialog never closes itself. Return acts as the first button and Escape as
// the last, as with OK and Cancel.
class InputDialog : public RoundedPanel
{
public:
    using Callback = std::function<void (std::string text, int buttonIndex)>;

    InputDialog();
    ~InputDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Prepares the dialog for one use: replaces title, callback and buttons,
    // and empties the text field.
    void show (std::string newTitle, std::vector<std::string> buttonNames, Callback newCallback);

    // Shows the message under the text field and gives the field the keyboard
    // focus back (a click on a button took it), so typing goes on there.
    void showMessage (std::string text);

    std::string title;
    std::string message; // a line under the text field, e.g. why a text was refused; show() empties it
    Callback callback;
    juce::TextEditor textEditor { {}, 0 };
    std::vector<std::unique_ptr<juce::TextButton>> buttons;

private:
    void clickButton (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputDialog)
};
