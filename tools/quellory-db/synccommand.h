#pragma once

#include <QStringList>
#include <QTextStream>

// quellory-db sync --url URL --user NAME [FILE]: one run of the two-way sync, a summary at the end.
namespace SyncCommand {

// FILE defaults to defaultFile; returns the exit status.
int run(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err);

}
