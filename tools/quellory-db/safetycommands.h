#pragma once

#include <QStringList>

class QTextStream;

// The tool's commands for where the address book lives and for keeping copies of it. Each takes the
// arguments after its own name and the file used when none is named, and returns the exit status.
namespace SafetyCommands {

int where(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err);
int backup(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err);
int restore(const QStringList &arguments, const QString &defaultFile, QTextStream &in, QTextStream &out,
            QTextStream &err);

// "The address book as it was is kept in PATH."
QString keptIn(const QString &path);

// Takes the backup a command makes before it changes the file, and returns the line that names it, so that a
// change gone wrong is one restore away. Throws StoreError.
QString backUpBeforeChange(const QString &file);

}
