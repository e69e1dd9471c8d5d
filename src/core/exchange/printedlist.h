#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

class ContactRows;

// A phone list to print: everyone in the window's order under the index's letters, A to Z and then "#", with
// the phones and cities of the Home and Work pages, as an HTML page or a PDF document.
class PrintedList
{
public:
    // Reads everyone once.
    explicit PrintedList(ContactRows &rows);

    qint64 people() const { return m_people; }
    QByteArray html() const;
    // Needs a QGuiApplication, for the fonts.
    QByteArray pdf(const QPageSize &pageSize) const;

    // Letter where the system's locale prints on it (the Americas' letter countries), A4 elsewhere.
    static QPageSize pageSizeOfTheLocale();

private:
    QString m_body;
    qint64 m_people = 0;
};
