#pragma once

#include "core/data/deletedrow.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <optional>

class Navigator;
class Outline;
class OutlineView;
class QWidget;

// Delete: removes the navigator's current person after asking, and that person's item from the index.
class DeletePerson
{
    Q_DECLARE_TR_FUNCTIONS(DeletePerson)

public:
    // The view of the outline takes the focus after a delete.
    DeletePerson(QWidget *window, OutlineView *Outline1, Navigator &navigator, Outline &outline);

    void cDeleteClick();
    // Puts the person the last Delete took out back into the file, with their record number and every column,
    // once: the record number, or none when there is nothing to undo or the file refused it (said so then).
    std::optional<qint64> undoDelete();
    // After a save nothing is undone any more.
    void forgetDeleted() { m_deleted.reset(); }

private:
    // The item to take out with the current person: the selected name when it is theirs, else the first item
    // from the selected letter on, else the first anywhere, that reads their listed name; -1 when none does.
    int itemOfCurrentPerson();
    // Of the namesakes standing together with the item, the one that carries the record number, or the item.
    int namesakeCarrying(int item, qint64 id) const;

    QWidget *m_window;
    OutlineView *m_outlineView;
    Navigator &m_navigator;
    Outline &m_outline;
    std::optional<DeletedRow> m_deleted;
};
