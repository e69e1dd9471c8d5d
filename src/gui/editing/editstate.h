#pragma once

#include <functional>
#include <initializer_list>

class MultiLineTextField;
class NavigatorBar;
class OutlineView;
class QPushButton;
class TextField;

// Browsing or editing, held in nothing but the enabled flags of the navigator bar and the three buttons.
class EditState
{
public:
    // The controls that show the state, and the index, which takes the focus when editing ends.
    struct Controls {
        NavigatorBar *Data1;
        QPushButton *cNew;
        QPushButton *cUpdate;
        QPushButton *cDelete;
        OutlineView *Outline1;
    };

    explicit EditState(const Controls &controls);

    void BeginEdit();
    void EndEdit();

    // Wires the key presses of every detail field: the first character typed starts editing, and the
    // last-name field admits only letters (and the backtick), the marks inside names and Backspace.
    void watchFields(TextField *tLName, std::initializer_list<TextField *> lines,
                     std::initializer_list<MultiLineTextField *> texts);

    // Run before the first character typed while browsing starts editing (the window starts a new person there
    // when the book is empty).
    void setBeforeTyping(std::function<void()> beforeTyping) { m_beforeTyping = std::move(beforeTyping); }

    // Told the state after every BeginEdit and EndEdit: true while editing.
    void setStateShown(std::function<void(bool editing)> stateShown) { m_stateShown = std::move(stateShown); }

    // Whether the last-name field lets a character (a code point) through: codes 65 to 90 and 96 to 122, any
    // other letter, space, hyphen-minus, the apostrophe and its typographic form, and Backspace; never a digit
    // or other punctuation.
    static bool lastNameAdmits(int characterCode);

private:
    void tLNameKeyPress(int &characterCode);
    void typed();

    Controls m_controls;
    std::function<void()> m_beforeTyping;
    std::function<void(bool)> m_stateShown;
};
