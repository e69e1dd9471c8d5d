#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Phone;

// The window's name index and record order beside what reading the file afresh gives them: the query run
// again, the index filled and folded, and the current person found again by record number, as start-up does.
namespace RebuiltIndex {

struct State {
    // One line an item: its level, text, record number and whether it is unfolded.
    QStringList items;
    int selected = -1;
    QList<qint64> order;
};

// What the window shows now.
State ofWindow(Phone &window);
// What a full rebuild from the file gives, with the person of this record number current.
State fromFile(const QString &path, std::optional<qint64> currentId);

// Both as text, one line each, so a failed comparison shows where they part. The fold state and the
// selection count only when asked for: Delete leaves letters as they were, where a rebuild folds them all.
QString describe(const State &state, bool withFolds);

}
