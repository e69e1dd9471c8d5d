#include "importreport.h"

#include "contact.h"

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
    if (windows1252Lines++ == 0)
        firstWindows1252Line = line;
}

QStringList ImportReport::summary(const QString &file) const
{
    QStringList lines;
    QString first = QStringLiteral("Read %1 from %2: added %3").arg(Counted::people(read()), file).arg(added);
    if (alreadyThere > 0)
        first += QStringLiteral(", %1 already there").arg(alreadyThere);
    lines << first + QStringLiteral(", skipped %1.").arg(skippedCount);
    for (const Problem &problem : skipped)
        lines << QStringLiteral("  skipped at line %1: %2").arg(problem.line).arg(problem.reason);
    if (skippedCount > skipped.size())
        lines << QStringLiteral("  and %1 more skipped").arg(skippedCount - skipped.size());
    for (const Problem &problem : passedOver)
        lines << QStringLiteral("  line %1 left out, the rest of its card kept: %2").arg(problem.line).arg(problem.reason);
    if (passedOverCount > passedOver.size())
        lines << QStringLiteral("  and %1 more lines left out").arg(passedOverCount - passedOver.size());
    if (keptInNotes > 0)
        lines << QStringLiteral("Kept %1 that %2 no column of %3 own in Notes, under \"%4\".")
                     .arg(Counted::details(keptInNotes), keptInNotes == 1 ? QStringLiteral("has") : QStringLiteral("have"),
                          keptInNotes == 1 ? QStringLiteral("its") : QStringLiteral("their"), ContactNotes::Heading);
    if (!unknownColumns.isEmpty())
        lines << QStringLiteral("Columns with no place in the address book, kept in Notes: ") + unknownColumns.join(QStringLiteral(", "));
    if (windows1252Lines > 0)
        lines << QStringLiteral("%1 not UTF-8 and read as Windows-1252 (the first at line %2).")
                     .arg(windows1252Lines == 1 ? QStringLiteral("1 line was") : QStringLiteral("%1 lines were").arg(windows1252Lines))
                     .arg(firstWindows1252Line);
    return lines;
}

namespace Counted {

QString people(qint64 count)
{
    return count == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(count);
}

QString details(qint64 count)
{
    return count == 1 ? QStringLiteral("1 detail") : QStringLiteral("%1 details").arg(count);
}

}
