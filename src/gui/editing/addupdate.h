#pragma once

#include "core/data/navigator.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class DetailPages;
class EditState;
class NameIndex;
class QWidget;
class QPushButton;
class TextField;

// Add and Update, and the questions the navigator asks before a row is saved or its changes are lost.
class AddUpdate
{
    Q_DECLARE_TR_FUNCTIONS(AddUpdate)

public:
    // The names a save needs, and Update, which is enabled while editing.
    struct Controls {
        TextField *tLName;
        TextField *tFName;
        QPushButton *cUpdate;
    };

    AddUpdate(QWidget *window, const Controls &controls, Navigator &navigator, NameIndex &nameIndex,
              EditState &editState, DetailPages &pages);

    void cNewClick();
    // Typing into an empty book starts a new person as Add does, where the typing is.
    void typingWithNobodyShown();
    void cUpdateClick();
    // Escape while editing: asks "Discard changes?"; Yes shows the person's stored values again (or the person
    // from before Add) and the window browses again.
    void discardChanges();
    LeavingDecision Data1RecordLeaving(LeavingAction action, bool changed);
    // A pick from the name index: typed changes are asked about first and saved as Update saves them, or
    // dropped; then find shows the picked person and the window browses again. A refused save keeps the
    // edited person and everything typed.
    void pickFromIndex(const std::function<void()> &find);

private:
    // Why a save of what was typed is refused before it is tried: the file takes no change, or a name is
    // missing; none when it may go ahead.
    std::optional<QString> saveRefusal() const;
    // The file's half of it, which Add asks too.
    std::optional<QString> notUpdatableRefusal() const;
    // Only the names, which closing asks about too.
    std::optional<QString> missingNameRefusal() const;
    // Add's steps up to the editing state, leaving the page and the focus where they are; false when refused.
    bool startNewPerson();
    void saveNewRecord();
    void saveShownRecord();
    // Puts the saved person, now current, in their position in the records and the index, as running the query
    // again and rebuilding the index would (which it does when another program wrote the file meanwhile), then
    // brings them back. shownName is the name the person was listed under before the save, none for a new one.
    void reorderAndFindSaved(const std::optional<QString> &shownName);
    void selectShownPerson();

    QWidget *m_window;
    Controls m_controls;
    Navigator &m_navigator;
    NameIndex &m_nameIndex;
    EditState &m_editState;
    DetailPages &m_pages;
    // The record number to come back to: the saved person, or the one shown before Add. The store's record
    // numbers are 64 bits wide, and so is this.
    qint64 SavedId = 0;
    // Where the question before a pick stands, for the finds that pick makes.
    enum class Pick { None, Asking, Saved, Dropped, Refused };
    Pick m_pick = Pick::None;
};
