#include "notesemails.h"

#include <QRegularExpression>

namespace NotesEmails {

QList<Address> of(const QString &notes)
{
    // A label that starts with "email" however it is spelt, its kinds in parentheses, and one address.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*e-?mail[^:(\n]*(?:\(([^)\n]*)\))?\s*:\s*([^\s@]+@[^\s@]+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QList<Address> addresses;
    for (auto it = line.globalMatch(notes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QStringList kinds = match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // "pref" and "internet" say how, not where, an address is used.
        kinds.removeIf([](const QString &kind) {
            return kind.compare(QLatin1String("pref"), Qt::CaseInsensitive) == 0
                || kind.compare(QLatin1String("internet"), Qt::CaseInsensitive) == 0;
        });
        addresses << Address{match.captured(2), kinds.join(QLatin1Char(',')).toLower()};
    }
    return addresses;
}

}
