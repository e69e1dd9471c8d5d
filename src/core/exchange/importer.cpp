#include "importer.h"

#include "bytesource.h"
#include "csvcontacts.h"
#include "exchangeerror.h"
#include "vcardcontacts.h"

#include "core/data/contactrows.h"
#include "core/data/dbengine.h"
#include "core/data/transaction.h"

#include <QCoreApplication>
#include <QFile>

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
    ContactRows rows(*connection);
    rows.upgradeFile();
    Transaction transaction(*connection, Transaction::Mode::Immediate);
    if (format == ExchangeFormat::VCard)
        rows.createCardTable();
    // Only people who were there before count as already there: two alike in one file are both added, unless
    // the second's UID is the first's.
    const qint64 lastBefore = rows.lastRecord();
    Contact contact;
    qint64 done = 0;
    while (reader->next(contact)) {
        if (lastBefore > 0 && rows.holdsUpTo(contact, lastBefore)) {
            ++report.alreadyThere;
        } else if (rows.holdsUid(contact.uid)) {
            // Their card's UID says who they are; what was edited here since stays as it is.
            ++report.alreadyHeldByUid;
        } else {
            rows.insert(contact);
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
