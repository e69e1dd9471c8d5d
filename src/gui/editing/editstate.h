#pragma once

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

    // Whether the last-name field lets a character through: codes 65 to 90 and 96 to 122, any other letter,
    // and Backspace; never a space, digit or punctuation.
    static bool lastNameAdmits(int characterCode);

private:
    void tLNameKeyPress(int &characterCode);

    const PhoneControls &m_controls;
};
