/*
 * Takes the same snapshot from two sources, the open window and the database file read afresh, and
 * turns it into text for comparison. ofWindow() and fromFile() both end in stateOf(), so a
 * difference lies in the data and not in how it was read. fromFile() uses a connection, records
 * and outline of its own and leaves the window alone.
 */
#include "rebuiltindex.h"

#include "gui/window/phone.h"
#include "core/data/contacttable.h"
#include "core/data/nameorder.h"
#include "core/data/dbengine.h"
#include "core/data/navigator.h"
#include "core/data/recordset.h"
#include "core/data/sqliteconnection.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlineview.h"

namespace RebuiltIndex {

namespace {

State stateOf(const Outline &outline, const Recordset &records)
{
    State state;
    // An unfolded item at level 1 with text S and tag 0 becomes "1 S #0 open".
    for (int i = 0; i < outline.itemCount(); ++i)
        state.items << QStringLiteral("%1 %2 #%3%4")
                           .arg(outline.Indent(i))
                           .arg(outline.itemText(i))
                           .arg(outline.itemTag(i))
                           .arg(outline.isExpanded(i) ? QStringLiteral(" open") : QString());
    state.selected = outline.ListIndex();
    // A clone walks the records' own order without moving the window's current row.
    for (auto clone = records.Clone({ContactTable::LastNameColumn}); !clone->Eof(); clone->MoveNext())
        state.order << clone->currentId();
    return state;
}

}

State ofWindow(Phone &window)
{
    // The cast is unchecked: the view named Outline1 must have an Outline as its model.
    const auto *outline = static_cast<const Outline *>(window.findChild<OutlineView *>(QStringLiteral("Outline1"))->model());
    return stateOf(*outline, window.findChild<Navigator *>()->Recordset());
}

State fromFile(const QString &path, std::optional<qint64> currentId)
{
    // Declared before the records so that it outlives them.
    const std::unique_ptr<SqliteConnection> connection = DBEngine::OpenDatabase(path);
    const std::unique_ptr<Recordset> records = Recordset::open(
        *connection, ContactTable::Query, {ContactTable::LastNameColumn, ContactTable::FirstNameColumn}, 0,
        std::make_shared<NameOrder>());
    Outline outline;
    NameIndex index(outline);
    index.FillOutline(*records, [](const StoreError &) {});
    // Folding comes before follow(), so that it cannot undo what following the person opens.
    index.CollapseOutline();
    // Without an id, or with one no longer in the file, the index stays as folding left it.
    if (currentId && records->FindFirst(ContactTable::idCondition(*currentId)))
        index.follow(NameIndex::listedName(records->value(ContactTable::LastNameColumn),
                                           records->value(ContactTable::FirstNameColumn)),
                     *currentId);
    return stateOf(outline, *records);
}

QString describe(const State &state, bool withFolds)
{
    QStringList lines;
    for (const QString &item : state.items)
        lines << (withFolds ? item : QString(item).remove(QStringLiteral(" open")));
    if (withFolds)
        lines << QStringLiteral("selected %1").arg(state.selected);
    QStringList order;
    for (const qint64 id : state.order)
        order << QString::number(id);
    // Ids 4, 2 and 9 give "order 4 2 9"; this line is written with or without folds.
    lines << QStringLiteral("order ") + order.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

}
