#pragma once

#include <QtGlobal>

class DetailPages;
class EditState;
class NameIndex;
class Navigator;
class QWidget;
struct PhoneControls;

// Add and Update, and the questions the navigator asks before a row is saved or its changes are lost.
class AddUpdate
{
public:
    AddUpdate(QWidget *window, const PhoneControls &controls, Navigator &navigator, NameIndex &nameIndex,
              EditState &editState, DetailPages &pages);

    void cNewClick();
    void cUpdateClick();
    void Data1RecordLeaving(int &action, bool &save);

private:
    void saveNewRecord();
    void saveShownRecord();
    // Runs the query again and rebuilds the index, then brings back the saved person.
    void refreshAndFindSaved();

    QWidget *m_window;
    const PhoneControls &m_controls;
    Navigator &m_navigator;
    NameIndex &m_nameIndex;
    EditState &m_editState;
    DetailPages &m_pages;
    // The record number to come back to: the saved person, or the one shown before Add. The store's record
    // numbers are 64 bits wide, and so is this.
    qint64 SavedId = 0;
};
