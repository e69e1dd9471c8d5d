#include "benchtable.h"

BenchTable::BenchTable(qint64 people)
    : m_people(people)
{
}

void BenchTable::ratio(const QString &what, double seconds, double floor)
{
    line(what, QStringLiteral("%1 s").arg(seconds, 9, 'f', 4), QStringLiteral("%1 s").arg(floor, 9, 'f', 4),
         QString::number(seconds / floor, 'f', 2));
}

void BenchTable::micro(const QString &what, double seconds)
{
    line(what, QStringLiteral("%1 us").arg(seconds * 1e6, 8, 'f', 1), QString(), QString());
}

void BenchTable::megabytes(const QString &what, double bytes)
{
    line(what, QStringLiteral("%1 MB").arg(bytes / 1e6, 8, 'f', 1), QString(), QString());
}

void BenchTable::line(const QString &what, const QString &value, const QString &floor, const QString &ratio)
{
    m_out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                 .arg(what, -26)
                 .arg(m_people, 9)
                 .arg(value, 12)
                 .arg(floor, 11)
                 .arg(ratio, 5);
    m_out.flush();
}
