#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// What an import read, added and passed over, with line numbers, and the summary a person reads.
struct ImportReport
{
    Q_DECLARE_TR_FUNCTIONS(ImportReport)

public:
    struct Problem {
        int line;
        QString reason;
    };
    // Messages kept of each kind; a file of garbage is counted, not listed line by line.
    static constexpr int MaxListed = 50;

    qint64 added = 0;
    qint64 alreadyThere = 0;
    // Cards whose UID a person of the book holds, that person left as they are.
    qint64 alreadyHeldByUid = 0;
    // Cards or rows left out, and lines left out of cards that were kept.
    qint64 skippedCount = 0;
    QList<Problem> skipped;
    qint64 passedOverCount = 0;
    QList<Problem> passedOver;
    // Details with no column of their own that went into the notes.
    qint64 keptInNotes = 0;
    // Header columns of a table that map to no column; their values went into the notes.
    QStringList unknownColumns;
    // Lines whose bytes were not UTF-8 and were read as Windows-1252.
    qint64 windows1252Lines = 0;
    int firstWindows1252Line = 0;

    void skip(int line, const QString &reason);
    void passOver(int line, const QString &reason);
    void readAsWindows1252(int line);
    qint64 read() const { return added + alreadyThere + alreadyHeldByUid + skippedCount; }

    // "Read 2 people from FILE: added 1, skipped 1." and the lines that explain it.
    QStringList summary(const QString &file) const;
};

namespace Counted {

// "1 person", "2 people", in the program's language.
QString people(qint64 count);

}
