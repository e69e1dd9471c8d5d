#pragma once

#include <functional>

struct PhoneControls;

// Browsing or editing, held in nothing but the enabled flags of the navigator bar and the three buttons.
class EditState
{
public:
    explicit EditState(const PhoneControls &controls);

    void BeginEdit();
    void EndEdit();

    // Wires the key presses of every detail field: the first character typed starts editing, and the
    // last-name field admits only letters (and the backtick) and Backspace.
    void watchFields();

    // Run before the first character typed while browsing starts editing (the window starts a new person there
    // when no one is shown).
    void setBeforeTyping(std::function<void()> beforeTyping) { m_beforeTyping = std::move(beforeTyping); }

    // Whether the last-name field lets a character through: codes 65 to 90 and 96 to 122, any other letter,
    // and Backspace; never a space, digit or punctuation.
    static bool lastNameAdmits(int characterCode);

private:
    void tLNameKeyPress(int &characterCode);
    void typed();

    const PhoneControls &m_controls;
    std::function<void()> m_beforeTyping;
};
