#pragma once

#include "detailpages.h"
#include "phonelayout.h"

#include "core/data/navigator.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/editing/addupdate.h"
#include "gui/editing/deleteperson.h"
#include "gui/editing/editstate.h"
#include "gui/find/findbox.h"

#include <QWidget>

#include <memory>

class SqliteConnection;

// The program's one window: the name index on the left, the current person's pages on the right.
class Phone : public QWidget
{
    Q_OBJECT

public:
    // The address book is the file phone.mdb in the given folder, the program's own.
    explicit Phone(const QString &programFolder, QWidget *parent = nullptr);
    ~Phone() override;

    // Opens this file instead of phone.mdb in the program's folder (the file chosen at start-up).
    void setDatabasePath(const QString &path) { DbPath = path; }

    // Opens the address book and fills the window; false, after telling the user, when it cannot.
    bool Load();

signals:
    // The program is to end now with this status, without the window's closing question.
    void programEnded(int exitCode);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool ConnectDatabase(const QString &path);
    void createSecondMembers();
    void LoadContacts();
    void bindFieldArrays();
    void reportError(const StoreError &error);
    void reportStepError(const StoreError &error);

    void cExitClick();
    void cAboutClick();
    // Ctrl+Z while browsing: the last deleted person comes back.
    void undoDelete();
    void Data1RecordMoved();
    void Outline1Click();
    void showPerson(qint64 id);

    QString m_programFolder;
    QString DbPath;
    std::unique_ptr<SqliteConnection> ContactDb;
    Outline m_outline;
    // A child of the window, so that tests can reach the file through it as the window does.
    Navigator &m_navigator;
    PhoneControls m_controls;
    DetailPages m_pages;
    NameIndex m_nameIndex;
    EditState m_editState;
    AddUpdate m_addUpdate;
    DeletePerson m_deletePerson;
    FindBox &m_findBox;
    bool m_homeKeyQueued = false;
};
