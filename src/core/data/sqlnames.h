#pragma once

#include <QString>
#include <QStringList>

// Names of tables and columns as they go into the text of a statement, where no value can be bound.
namespace SqlNames {

// "name" in double quotes, a quote inside doubled, so that any name stays one identifier.
QString quotedIdentifier(const QString &name);
// The quoted columns separated by commas, or "*" for none.
QString selectList(const QStringList &columns);

}
