#include "importer.h"

#include "bytesource.h"
#include "csvcontacts.h"
#include "exchangeerror.h"
#include "vcardcontacts.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/storeerror.h"
#include "core/data/transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Importer)
};

}

namespace Importer {

namespace {

using Column = ContactTable::Column;

struct Finalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Statement prepare(SqliteConnection &connection, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(connection.handle(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr)
        != SQLITE_OK)
        connection.fail();
    return Statement(statement);
}

// Names go in as text even when empty, so the person is listed; any other empty column is no value. The texts
// go in as UTF-8 from one buffer that is reused, so SQLite converts and copies nothing.
void bindContact(SqliteConnection &connection, sqlite3_stmt *statement, const Contact &contact, QByteArray &buffer)
{
    qsizetype needed = 0;
    for (const QString &value : contact.values)
        needed += value.size() * 3;
    if (buffer.size() < needed + 1)
        buffer.resize(needed + 1);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char *out = buffer.data();
    for (int i = 0; i < ContactTable::ColumnCount; ++i) {
        const QString &value = contact.values[size_t(i)];
        const bool name = i == int(Column::LastName) || i == int(Column::FirstName);
        int rc = SQLITE_OK;
        if (value.isEmpty() && !name) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else {
            char *end = encoder.appendToBuffer(out, value);
            rc = sqlite3_bind_text(statement, i + 1, out, int(end - out), SQLITE_STATIC);
            out = end;
        }
        if (rc != SQLITE_OK)
            connection.fail();
    }
}

int step(SqliteConnection &connection, sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const StoreError error(rc, QString::fromUtf8(sqlite3_errmsg(connection.handle())));
        sqlite3_reset(statement);
        throw error;
    }
    return rc;
}

bool startsWithCard(QByteArrayView head)
{
    while (!head.isEmpty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n'))
        head = head.sliced(1);
    return head.size() >= 11 && head.first(11).toByteArray().toUpper() == "BEGIN:VCARD";
}

// A file plainly in the other format says so, instead of reading as nobody.
void checkFormat(ByteSource &source, ExchangeFormat format)
{
    const QByteArray head = source.head();
    // An address book, a picture or a UTF-16 file would read as rows of noise.
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        throw ExchangeError(
            Text::tr("%1 is an SQLite database, not a contact file; nothing was added.").arg(source.name()));
    if (head.contains('\0'))
        throw ExchangeError(
            Text::tr("%1 is not a text file in UTF-8 or Windows-1252; nothing was added.").arg(source.name()));
    const bool card = startsWithCard(head);
    if (format == ExchangeFormat::Csv && card)
        throw ExchangeError(Text::tr("%1 is a vCard file, not a CSV table; nothing was added.").arg(source.name()));
    if (format == ExchangeFormat::VCard && !card) {
        const QByteArray firstLine = head.left(head.indexOf('\n'));
        if (!head.contains("BEGIN:VCARD") && !head.contains("begin:vcard")
            && (firstLine.contains(',') || firstLine.contains(';') || firstLine.contains('\t')))
            throw ExchangeError(
                Text::tr("%1 looks like a CSV table, not a vCard file; nothing was added.").arg(source.name()));
    }
}

}

ImportReport importDevice(QIODevice &device, const QString &name, ExchangeFormat format, const QString &addressBook,
                          qint64 size, qint64 limit, const Progress &progress)
{
    ByteSource source(device, name, limit);
    checkFormat(source, format);
    ImportReport report;
    std::unique_ptr<ContactReader> reader;
    if (format == ExchangeFormat::VCard)
        reader = std::make_unique<VCardReader>(source, report);
    else
        reader = std::make_unique<CsvReader>(source, report);

    auto connection = DBEngine::OpenDatabase(addressBook);
    const QStringList &columns = ContactTable::columnNames();
    QStringList same;
    for (int i = 0; i < columns.size(); ++i) {
        // An import cannot tell an empty text from no value, so neither can "already there".
        same << (i == int(Column::LastName) || i == int(Column::FirstName)
                     ? QStringLiteral("%1 = ?%2 COLLATE BINARY").arg(columns.at(i)).arg(i + 1)
                     : QStringLiteral("coalesce(%1, '') = coalesce(?%2, '')").arg(columns.at(i)).arg(i + 1));
    }
    const Statement insert = prepare(*connection, ContactTable::insertStatement());
    // The names first, as the name index has them, then every column byte for byte.
    const Statement existing = prepare(
        *connection, QStringLiteral("SELECT 1 FROM %1 WHERE LastName = ?1 AND FirstName = ?2 AND %2 AND rowid <= ?%3 LIMIT 1")
                         .arg(ContactTable::TableName, same.join(QStringLiteral(" AND ")))
                         .arg(columns.size() + 1));
    Transaction transaction(*connection, Transaction::Mode::Immediate);
    // Only people who were there before count as already there: two alike in one file are both added.
    qint64 lastBefore = 0;
    {
        const Statement last = prepare(*connection, QStringLiteral("SELECT max(rowid) FROM ") + ContactTable::TableName);
        if (step(*connection, last.get()) == SQLITE_ROW)
            lastBefore = sqlite3_column_int64(last.get(), 0);
    }
    Contact contact;
    QByteArray buffer;
    qint64 done = 0;
    while (reader->next(contact)) {
        bool there = false;
        if (lastBefore > 0) {
            sqlite3_reset(existing.get());
            bindContact(*connection, existing.get(), contact, buffer);
            sqlite3_bind_int64(existing.get(), columns.size() + 1, lastBefore);
            there = step(*connection, existing.get()) == SQLITE_ROW;
            sqlite3_reset(existing.get());
        }
        if (there) {
            ++report.alreadyThere;
        } else {
            sqlite3_reset(insert.get());
            bindContact(*connection, insert.get(), contact, buffer);
            step(*connection, insert.get());
            sqlite3_reset(insert.get());
            ++report.added;
        }
        if (progress && ++done % 1000 == 0)
            progress(done, reader->bytesRead(), size);
    }
    // Nobody added leaves the file as it was: the transaction rolls back.
    if (report.added > 0)
        transaction.commit();
    if (progress)
        progress(report.read(), reader->bytesRead(), size);
    return report;
}

ImportReport importFile(const QString &file, ExchangeFormat format, const QString &addressBook, const Progress &progress)
{
    QFile input;
    qint64 size = 0;
    qint64 limit = 0;
    if (file == QLatin1String("-")) {
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw ExchangeError(Text::tr("Cannot read standard input: %1").arg(input.errorString()));
        limit = StandardInputLimit;
    } else {
        // A device or a pipe never ends the way a file does: /dev/zero would be read for ever, and opening a
        // named pipe would wait for a writer. Asked before opening, and again of what was opened.
        struct stat status {};
        if (::stat(QFile::encodeName(file).constData(), &status) == 0 && !S_ISREG(status.st_mode))
            throw ExchangeError(Text::tr("%1 is not a regular file; nothing was added.").arg(file));
        input.setFileName(file);
        if (!input.open(QIODevice::ReadOnly))
            throw ExchangeError(Text::tr("Cannot read %1: %2").arg(file, input.errorString()));
        if (fstat(input.handle(), &status) != 0 || !S_ISREG(status.st_mode))
            throw ExchangeError(Text::tr("%1 is not a regular file; nothing was added.").arg(file));
        size = status.st_size;
    }
    return importDevice(input, file == QLatin1String("-") ? Text::tr("standard input") : file, format, addressBook,
                        size, limit, progress);
}

}
