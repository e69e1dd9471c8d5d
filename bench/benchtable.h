#pragma once

#include <QString>
#include <QTextStream>

// One row of the benchmark's Markdown table a call, for the README: a measure at a size, beside its floor.
class BenchTable
{
public:
    explicit BenchTable(qint64 people);

    void ratio(const QString &what, double seconds, double floor);
    void micro(const QString &what, double seconds);
    void megabytes(const QString &what, double bytes);

private:
    void line(const QString &what, const QString &value, const QString &floor, const QString &ratio);

    qint64 m_people;
    QTextStream m_out{stdout};
};
