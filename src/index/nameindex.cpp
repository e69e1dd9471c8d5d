#include "nameindex.h"

#include "outline.h"
#include "tokensplitter.h"

#include "data/contacttable.h"
#include "data/recordset.h"
#include "data/storeerror.h"

namespace {

// The letter a last name is filed under: its first character, upper-cased; none for a null or empty name.
QChar initialOf(QByteArrayView lastName)
{
    if (lastName.isEmpty())
        return {};
    const auto first = static_cast<unsigned char>(lastName.front());
    if (first < 0x80)
        return QChar(char16_t(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first));
    // A few letters beyond ASCII upper-case into it (the dotless i becomes I), so decode the character.
    return QString::fromUtf8(lastName.first(std::min<qsizetype>(4, lastName.size()))).at(0).toUpper();
}

}

NameIndex::NameIndex(Outline &outline)
    : m_outline(outline)
{
}

NameIndex::~NameIndex() = default;

void NameIndex::FillOutline(const Recordset &records, const ErrorReporter &reportError)
{
    ScanSet = records.Clone({ContactTable::LastNameColumn, ContactTable::FirstNameColumn});
    m_lastNameColumn = ScanSet->columnIndex(ContactTable::LastNameColumn);
    m_firstNameColumn = ScanSet->columnIndex(ContactTable::FirstNameColumn);

    Outline::BulkChange change(m_outline);
    m_outline.Clear();
    // About twenty characters a name; the buffer grows past that if it must.
    m_outline.reserve(26 + records.recordCount(), 26 + 20 * records.recordCount());
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        m_outline.AddItem(QStringView(&letter, 1));
        m_outline.setIndent(m_outline.itemCount() - 1, 1);
        fillLetter(QChar(letter), reportError);
    }
}

void NameIndex::fillLetter(QChar letter, const ErrorReporter &reportError)
{
    while (!ScanSet->Eof()) {
        try {
            const QByteArrayView lastName = ScanSet->utf8(m_lastNameColumn);
            const QChar initial = initialOf(lastName);
            // The scan stops at the first row of a later letter, which stays current for it.
            if (initial > letter && initial <= QLatin1Char('Z'))
                return;
            // A row that can be filed under no letter still to come (a digit, a backtick, an accent, no last
            // name) is passed over; left current it would stop every later letter and hide everyone after it.
            // So is a row without a first name, which has no display name to list.
            const QByteArrayView firstName = ScanSet->utf8(m_firstNameColumn);
            if (initial == letter && !firstName.isNull()) {
                m_outline.AddItemFromUtf8({lastName, ", ", firstName});
                m_outline.setIndent(m_outline.itemCount() - 1, 2);
            }
        } catch (const StoreError &error) {
            reportError(error);
        }
        try {
            ScanSet->MoveNext();
        } catch (const StoreError &error) {
            // A scan that cannot step on would only meet the same failure again.
            reportError(error);
            return;
        }
    }
}

void NameIndex::CollapseOutline()
{
    const int count = m_outline.itemCount();
    for (int i = 0; i < count; ++i)
        if (m_outline.hasSubItems(i))
            m_outline.setExpanded(i, false);
}

const QString NameIndex::EndOfTableCaption =
    QStringLiteral("  ******   End of table.  Press Add to add names.  ******    ");

QString NameIndex::captionFor(const Recordset &records)
{
    if (!records.hasCurrentRow())
        return EndOfTableCaption;
    return ContactTable::displayName(records.value(ContactTable::LastNameColumn),
                                     records.value(ContactTable::FirstNameColumn))
        .value_or(QString());
}

void NameIndex::follow(const std::optional<QString> &displayName)
{
    if (!displayName)
        return;
    const int item = m_outline.findItem(*displayName);
    if (item < 0)
        return;
    if (m_outline.isItemVisible(item)) {
        m_outline.setListIndex(item);
        return;
    }
    // Walking back from a folded name to the item that reads its letter ends at the name's own letter: every
    // item in between is a name of that letter, and a name, holding ", ", never reads as a single letter.
    m_outline.setListIndex(m_outline.parentOf(item));
}

std::optional<std::pair<QString, QString>> NameIndex::namesOf(int item) const
{
    if (item < 0 || m_outline.Indent(item) != 2)
        return std::nullopt;
    QString rest = m_outline.itemText(item);
    QString lastName;
    TokenSplitter::NextToken(rest, QStringLiteral(","), lastName);
    // The rest begins with the space of ", ".
    return std::pair(lastName, rest.mid(1));
}

void NameIndex::toggleSelected()
{
    const int item = m_outline.ListIndex();
    if (item >= 0)
        m_outline.setExpanded(item, !m_outline.isExpanded(item));
}
