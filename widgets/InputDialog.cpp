/*
 * Implements a reusable text-entry dialog. The constructor makes the field's Return and Escape
 * click the first and last buttons. show() replaces the title, callback and buttons and empties
 * the field, then lays everything out through resized(). keyPressed gives the same Return and
 * Escape mapping when focus is elsewhere in the dialog. showMessage adds a line under the field
 * and returns focus to it, so the dialog can stay open while input is refused.
 */
#include "InputDialog.h"

#include "Resources.h"

InputDialog::InputDialog()
{
    // The fixed positions in paint and resized assume this 450 by 200 size.
    setSize (450, 200);

    // The field takes Return and Escape itself; other keys reach keyPressed.
    textEditor.onReturnKey = [this] { clickButton (0); };
    // With no buttons the index is -1, which clickButton ignores.
    textEditor.onEscapeKey = [this] { clickButton ((int) buttons.size() - 1); };
}

InputDialog::~InputDialog() = default;

void InputDialog::paint (juce::Graphics& g)
{
    RoundedPanel::paint (g);

    g.setColour (Palette::deepTeal);
    g.setFont (Resources::lightFont (24.0f));
    // The title gets a 50-pixel band and at most three lines.
    g.drawFittedText (juce::String::fromUTF8 (title.c_str()), 10, 10, getWidth() - 20, 50,
                      juce::Justification::centredTop, 3);

    if (message.empty())
        return;

    g.setColour (Palette::charcoal);
    g.setFont (Resources::regularFont (16.0f));
    // At most two lines, and the minimum horizontal scale of 1.0 means the text is never squeezed
    // to fit.
    g.drawFittedText (juce::String::fromUTF8 (message.c_str()), 25, 103, getWidth() - 50, 45,
                      juce::Justification::centredTop, 2, 1.0f);
}

void InputDialog::resized()
{
    const auto width = getWidth();

    textEditor.applyFontToAllText (Resources::regularFont (16.0f));
    textEditor.setBounds (width / 2 - 200, 70, 400, 25);

    // A row of 100-pixel buttons 15 apart, centred; when it is wider than the
    // dialog it sticks out on both sides.
    const auto count = (int) buttons.size();
    // For example, three buttons in 450 pixels: (450 - 345 + 15) / 2 = 60, so the buttons start at
    // 60, 175 and 290, leaving 60 pixels on each side.
    const auto start = (width - 115.0 * count + 15.0) * 0.5;

    for (int i = 0; i < count; ++i)
        buttons[(size_t) i]->setBounds ((int) (115.0 * i + start), getHeight() - 40, 100, 25);
}

void InputDialog::show (std::string newTitle, std::vector<std::string> buttonNames, Callback newCallback)
{
    title = std::move (newTitle);
    message.clear();
    callback = std::move (newCallback);

    // Destroying the old buttons also removes them from the dialog.
    buttons.clear();

    for (size_t i = 0; i < buttonNames.size(); ++i)
    {
        const auto name = juce::String::fromUTF8 (buttonNames[i].c_str());
        auto button = std::make_unique<juce::TextButton> (name);
        button->setButtonText (name);

        // Each button keeps the callback of the show that made it.
        button->onClick = [this, handler = callback, index = (int) i] {
            if (handler)
                handler (textEditor.getText().toStdString(), index);
        };

        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    textEditor.clear();
    addAndMakeVisible (textEditor);
    textEditor.setMultiLine (false);

    // The buttons are laid out here, because the size does not change and so the framework would
    // not call resized.
    resized();
}

// Reached while a button has the focus: Return clicks that button itself.
bool InputDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        clickButton ((int) buttons.size() - 1);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        clickButton (0);
        return true;
    }

    return false;
}

void InputDialog::clickButton (int index)
{
    // Out-of-range indices do nothing, which covers a dialog shown with no buttons.
    if (juce::isPositiveAndBelow (index, (int) buttons.size()))
        buttons[(size_t) index]->triggerClick();
}

void InputDialog::showMessage (std::string text)
{
    message = std::move (text);
    repaint();

    // Focus is grabbed only while the field is on screen, since an unshown component cannot take
    // it.
    if (textEditor.isShowing())
        textEditor.grabKeyboardFocus();
}
