#pragma once

#include <QStringList>

class QTextStream;

// quellory-db find TEXT and quellory-db query TEXT: everyone any field of whom holds the text, in name order,
// as a list, cards or JSON, or as the e-mail addresses a mail program asks for.
namespace FindCommand {

// Each takes the arguments after its own name and the file used when none is named; returns the exit status,
// 1 when nobody matches.
int find(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err);
int query(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err);

}
