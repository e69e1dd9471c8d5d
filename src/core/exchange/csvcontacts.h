#pragma once

#include "contactreader.h"
#include "csvsyntax.h"
#include "importreport.h"

#include <QByteArrayView>

#include <array>

class ByteSource;

// What the columns of a table written by another address book mean for ours: the header names Outlook,
// Thunderbird, Google and spreadsheets write, phone columns placed like a vCard's numbers. Reads a row at a
// time; writes our own column names.
class CsvReader : public ContactReader
{
public:
    CsvReader(ByteSource &source, ImportReport &report);

    bool next(Contact &contact) override;
    qint64 bytesRead() const override;

    // How a header's column is read.
    struct Role {
        enum Kind { Unknown, Plain, Phone, NumberedPhoneType, NumberedPhoneValue, NumberedAddressType,
                    NumberedAddressPart, NumberedAddressFormatted, FormattedName, Kept, NumberedEmailType,
                    NumberedEmailValue };
        Kind kind = Unknown;
        ContactTable::Column column = ContactTable::Column::Notes;
        QByteArrayList types;
        // The card property a Kept column holds: EMAIL, BDAY, ORG, URL.
        QByteArray property;
        int group = 0;
        int part = 0;
    };
    static Role roleOf(const QString &header);

private:
    void readHeader();

    ByteSource &m_source;
    ImportReport &m_report;
    CsvSyntax::RecordReader m_records;
    bool m_headerRead = false;
    QStringList m_header;
    QList<Role> m_roles;
};

namespace CsvWriter {

// The header row: the table's own column names, then the columns of the kept card that others read.
void appendHeader(QByteArray &out);
// keptLines: the person's kept card as an export writes it, which fills the card's columns.
void appendRow(QByteArray &out, const ColumnTexts &row, QByteArrayView keptLines = {});
QByteArray row(const Contact &contact);

}
