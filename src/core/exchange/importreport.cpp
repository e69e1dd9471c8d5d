/*
 * Collects what happened during an import and turns it into lines of text for the user. Readers
 * and the importer add to the counts and lists as they go, and summary is asked at the end. The
 * lists stop growing at MaxListed while their counts go on, so a file full of errors costs little
 * memory and the totals stay right.
 */
#include "importreport.h"

#include "core/data/contact.h"

#include <QCoreApplication>

#include <limits>

namespace {

// Qt picks a plural form from an int; no address book comes near that many of anything.
int pluralCount(qint64 count)
{
    // Clamped, because a plain cast of a larger count could come out negative.
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}

}

void ImportReport::skip(int line, const QString &reason)
{
    ++skippedCount;
    if (skipped.size() < MaxListed)
        skipped.append({line, reason});
}

void ImportReport::passOver(int line, const QString &reason)
{
    ++passedOverCount;
    if (passedOver.size() < MaxListed)
        passedOver.append({line, reason});
}

void ImportReport::readAsWindows1252(int line)
{
    // The count is tested before it is raised, so only the first call stores its line number.
    if (windows1252Lines++ == 0)
        firstWindows1252Line = line;
}

// The first line is there for every import, even one that added nobody; the others appear only
// when there is something to tell.
QStringList ImportReport::summary(const QString &file) const
{
    QStringList lines;
    QString first = tr("Read %1 from %2: added %3").arg(Counted::people(read()), file, QString::number(added));
    if (alreadyThere > 0)
        first += tr(", %1 already there").arg(alreadyThere);
    if (alreadyHeldByUid > 0)
        first += tr(", %1 already here by their card's UID, left as they are").arg(alreadyHeldByUid);
    lines << first + tr(", skipped %1.").arg(skippedCount);
    for (const Problem &problem : skipped)
        lines << tr("  skipped at line %1: %2").arg(problem.line).arg(problem.reason);
    // The difference is what was counted but not listed: 12 skipped with 5 listed gives 7 more.
    if (skippedCount > skipped.size())
        lines << tr("  and %n more skipped", nullptr, pluralCount(skippedCount - skipped.size()));
    for (const Problem &problem : passedOver)
        lines << tr("  line %1 left out, the rest of its card kept: %2").arg(problem.line).arg(problem.reason);
    if (passedOverCount > passedOver.size())
        lines << tr("  and %n more lines left out", nullptr, pluralCount(passedOverCount - passedOver.size()));
    // The English text for one is a text of its own, so English needs no catalogue to say "1 detail that has".
    if (keptInNotes == 1)
        lines << tr("Kept 1 detail that has no column of its own in Notes, under \"%1\".").arg(ContactNotes::Heading);
    else if (keptInNotes > 1)
        lines << tr("Kept %n details that have no column of their own in Notes, under \"%1\".", nullptr,
                    pluralCount(keptInNotes))
                     .arg(ContactNotes::Heading);
    if (!unknownColumns.isEmpty())
        lines << tr("Columns with no place in the address book, kept in Notes: ")
                + unknownColumns.join(QStringLiteral(", "));
    // One line and several are separate texts here too, and both name the first line so the user
    // can look it up.
    if (windows1252Lines == 1)
        lines << tr("1 line was not UTF-8 and read as Windows-1252 (the first at line %1).").arg(firstWindows1252Line);
    else if (windows1252Lines > 1)
        lines << tr("%n lines were not UTF-8 and read as Windows-1252 (the first at line %1).", nullptr,
                    pluralCount(windows1252Lines))
                     .arg(firstWindows1252Line);
    return lines;
}

namespace Counted {

QString people(qint64 count)
{
    // As above: one person is its own text, so that English reads right without a catalogue.
    return count == 1 ? QCoreApplication::translate("Counted", "1 person")
                      : QCoreApplication::translate("Counted", "%n people", nullptr, pluralCount(count));
}

}
