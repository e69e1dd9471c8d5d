#pragma once

#include <QString>
#include <QTextStream>

// One row of the benchmark's Markdown table a call, for the README: a measure at a size, beside its floor and
// their ratio when it has one.
class BenchTable
{
public:
    explicit BenchTable(qint64 people);

    void time(const QString &what, double seconds, double floor);
    void memory(const QString &what, double bytes, double floor);
    // With the ratio given, as the median of the ratios of runs paired with their floors.
    void time(const QString &what, double seconds, double floor, double ratio);
    void memory(const QString &what, double bytes, double floor, double ratio);
    void note(const QString &what, const QString &text);

private:
    void line(const QString &what, const QString &value, const QString &floor, const QString &ratio);

    qint64 m_people;
    QTextStream m_out{stdout};
};
