/*
 * Builds a phone list as HTML, grouped by index letter, and can render the same page as PDF. The
 * constructor does all the reading: it gathers table rows for each letter and joins them into
 * m_body, so the list is a snapshot and does not need the ContactRows afterwards. html() wraps
 * m_body in a page, and pdf() lays out what html() returns, so a change to the markup shows in
 * both.
 */
#include "printedlist.h"

#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
#include "core/index/nameindex.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QTextDocument>

#include <map>

namespace {

// Gives the free code and the methods here one translation context, PrintedList.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PrintedList)
};

using Column = ContactTable::Column;

QString cell(const ColumnTexts &columns, Column column)
{
    // Escaping keeps a < or & in a contact's text from being read as markup.
    return QStringLiteral("<td>%1</td>").arg(QString::fromUtf8(columns[size_t(column)]).toHtmlEscaped());
}

// "#" comes after Z, as in the window's index.
int orderOfLetter(const QString &letter)
{
    // A gives 0 and Z gives 25. The letter must not be empty, as its first character is read.
    return letter == QLatin1String("#") ? 26 : letter.at(0).unicode() - u'A';
}

}

PrintedList::PrintedList(ContactRows &rows)
{
    // Rows come in the window's order; a name filed under "#" can sort before A, so each letter gathers its own.
    std::map<int, std::pair<QString, QString>> letters;
    rows.forEachText(ContactRows::Order::ByName, [&](const ContactRows::RowTexts &row) {
        const ColumnTexts &columns = row.columns;
        const QString letter = NameIndex::letterOf(columns[size_t(Column::LastName)]);
        // The entry is made when the first person of a letter arrives, so a letter without people
        // gets no heading.
        auto &[heading, lines] = letters[orderOfLetter(letter)];
        heading = letter;
        // The page headed "Home" shows the Work columns and the page headed "Work" the Home ones: the list says
        // what the window shows.
        lines += QStringLiteral("<tr><td>%1</td>").arg(NameIndex::listedName(QString::fromUtf8(columns[size_t(Column::LastName)]),
                                                                          QString::fromUtf8(columns[size_t(Column::FirstName)]))
                                                           .toHtmlEscaped())
            + cell(columns, Column::WorkPhone) + cell(columns, Column::WorkCity) + cell(columns, Column::HomePhone)
            + cell(columns, Column::HomeCity) + QStringLiteral("</tr>\n");
        ++m_people;
    });
    const QString header = QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th><th>%5</th></tr>\n")
                               .arg(Text::tr("Name"), Text::tr("Home phone"), Text::tr("Home city"), Text::tr("Work phone"),
                                    Text::tr("Work city"));
    // All three texts go into one arg() call. With chained calls, a %2 inside a person's name
    // would be replaced as well.
    for (const auto &[order, letter] : letters)
        m_body += QStringLiteral("<h2>%1</h2>\n<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n%2%3</table>\n")
                      .arg(letter.first, header, letter.second);
}

QByteArray PrintedList::html() const
{
    const QString title = Text::tr("Phone list");
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n<title>%2</title>\n"
                          "<style>body { font-family: sans-serif; font-size: 10pt; } th { text-align: left; } "
                          "h2 { border-bottom: 1px solid; }</style>\n</head>\n<body>\n<h1>%2</h1>\n%3</body>\n</html>\n")
        .arg(QLocale().bcp47Name(), title.toHtmlEscaped(), m_body)
        .toUtf8();
}

QByteArray PrintedList::pdf(const QPageSize &pageSize) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the document and the writer before bytes is returned, so
        // nothing is still writing to the buffer by then.
        QPdfWriter writer(&buffer);
        writer.setTitle(Text::tr("Phone list"));
        writer.setPageSize(pageSize);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html()));
        document.print(&writer);
    }
    return bytes;
}

QPageSize PrintedList::pageSizeOfTheLocale()
{
    const QLocale locale = QLocale::system();
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
        return QPageSize(QPageSize::Letter);
    // Also taken when the system's locale names no territory.
    default:
        return QPageSize(QPageSize::A4);
    }
}
