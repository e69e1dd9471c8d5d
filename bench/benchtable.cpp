/*
 * Turns seconds and bytes into text with a unit, then hands finished strings to line, the one
 * place that lays out a row and writes it to standard output.
 */
#include "benchtable.h"

namespace {

QString duration(double seconds)
{
    // The unit is chosen before rounding: 0.0123 gives 12.30 ms, and 0.999999 still counts as
    // milliseconds and prints 1000.00 ms.
    if (seconds < 1e-3)
        return QStringLiteral("%1 us").arg(seconds * 1e6, 0, 'f', 1);
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', 2);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
}

QString megabytes(double bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
}

QString ratio(double value, double floor)
{
    // A floor of zero or less means there is none, and the cell stays empty.
    return floor > 0 ? QString::number(value / floor, 'f', 2) : QString();
}

}

BenchTable::BenchTable(qint64 people)
    : m_people(people)
{
}

void BenchTable::time(const QString &what, double seconds, double floor)
{
    line(what, duration(seconds), floor > 0 ? duration(floor) : QString(), ratio(seconds, floor));
}

void BenchTable::memory(const QString &what, double bytes, double floor)
{
    line(what, megabytes(bytes), floor > 0 ? megabytes(floor) : QString(), ratio(bytes, floor));
}

void BenchTable::time(const QString &what, double seconds, double floor, double ratio)
{
    line(what, duration(seconds), duration(floor), QString::number(ratio, 'f', 2));
}

void BenchTable::memory(const QString &what, double bytes, double floor, double ratio)
{
    line(what, megabytes(bytes), megabytes(floor), QString::number(ratio, 'f', 2));
}

void BenchTable::note(const QString &what, const QString &text)
{
    line(what, text, QString(), QString());
}

void BenchTable::line(const QString &what, const QString &value, const QString &floor, const QString &ratio)
{
    m_out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                 .arg(what, -48)
                 .arg(m_people, 9)
                 .arg(value, 11)
                 .arg(floor, 10)
                 .arg(ratio, 6);
    // A caller that ends through std::exit does not destroy a table local to main, so rows left in
    // the buffer would be lost.
    m_out.flush();
}
