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
    // when the book is empty).
    void setBeforeTyping(std::function<void()> beforeTyping) { m_beforeTyping = std::move(beforeTyping); }

    // Whether the last-name field lets a character (a code point) through: codes 65 to 90 and 96 to 122, any
    // other letter, space, hyphen-minus, the apostrophe and its typographic form, and Backspace; never a digit
    // or other punctuation.
    static bool lastNameAdmits(int characterCode);

private:
    void tLNameKeyPress(int &characterCode);
    void typed();

    const PhoneControls &m_controls;
    std::function<void()> m_beforeTyping;
};
