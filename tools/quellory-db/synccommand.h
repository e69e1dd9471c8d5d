#pragma once

#include <QStringList>
#include <QTextStream>

// quellory-db sync --url URL --user NAME [FILE]: one run of the two-way sync, a summary at the end.
namespace SyncCommand {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

}
