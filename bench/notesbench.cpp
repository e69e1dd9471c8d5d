// The Notes page of the real window with notes of 2, 16 and 32 MB in one unbroken line, as a pasted picture
// is: showing and painting the page beside the same with 1 kB notes; the rest of the notes going into the field
// while the window idles, beside a bare insert of the same pieces into a document; the longest
// the window is busy meanwhile, beside a bare insert of one piece; and a key typed as soon as the page is
// painted, which waits for the rest, beside the bare insert of the whole text.
// Usage: quellory-bench-notes FOLDER, where the books it makes for the run go.
#include "benchtable.h"
#include "timing.h"

#include "core/data/phonefile.h"
#include "gui/window/displaypieces.h"
#include "gui/window/messagebox.h"
#include "gui/window/phone.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <sqlite3.h>

#include <vector>

namespace {

[[noreturn]] void fail(const QString &why)
{
    QTextStream(stderr) << "quellory-bench-notes: " << why << '\n';
    std::exit(2);
}

QString pastedPicture(qsizetype size)
{
    const QString digits = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString picture;
    picture.reserve(size);
    for (qsizetype i = 0; picture.size() < size; ++i)
        picture += digits.at((i * 7 + i / 64) % digits.size());
    return picture;
}

// A book of one person whose notes are the text.
void makeBook(const QString &folder, const QString &notes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("phone.mdb"));
    PhoneFile::create(path);
    sqlite3 *book = nullptr;
    sqlite3_stmt *insert = nullptr;
    const QByteArray text = notes.toUtf8();
    if (sqlite3_open_v2(path.toUtf8().constData(), &book, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(book, "INSERT INTO PhoneList (LastName, FirstName, Notes) VALUES ('Adams', 'Al', ?)", -1,
                              &insert, nullptr) != SQLITE_OK
        || sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_STATIC) != SQLITE_OK
        || sqlite3_step(insert) != SQLITE_DONE)
        fail(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(book))));
    sqlite3_finalize(insert);
    sqlite3_close(book);
}

// The text put into a document of its own in the field's pieces, cut where the field cuts its long lines (one
// block of megabytes costs the square of its length), laid out nowhere: what no field showing it can beat.
double bareInsert(const QString &text, qsizetype piece)
{
    DisplayPieces pieces(text);
    std::vector<QString> cutText;
    std::vector<int> cutBlocks;
    while (!pieces.atEnd())
        cutText.push_back(pieces.next(piece, cutBlocks));
    QTextDocument document;
    QTextCursor cursor(&document);
    return secondsOf([&] {
        for (const QString &next : cutText)
            cursor.insertText(next);
    });
}

struct NotesRun
{
    double shownAndPainted = 0;
    double restIn = 0;
    double longestPause = 0;
    double keyAtOnce = 0;
};

// What the user does once the page is painted: waits, or types a character at once.
enum class Then { Wait, Type };

NotesRun showNotes(const QString &folder, Then then)
{
    Phone window(folder);
    if (!window.Load())
        fail(QStringLiteral("the window did not load %1").arg(folder));
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    auto *notesLabel = window.findChild<QLabel *>(QStringLiteral("Label3"));
    auto *notes = window.findChild<QPlainTextEdit *>(QStringLiteral("tNotes"));
    if (!notesLabel || !notes)
        fail(QStringLiteral("the window has no Notes page"));
    NotesRun run;
    run.shownAndPainted = secondsOf([&] {
        QTest::mouseClick(notesLabel, Qt::LeftButton);
        window.repaint();
    });
    if (then == Then::Type) {
        run.keyAtOnce = secondsOf([&] { QTest::keyClick(notes, Qt::Key_A); });
        return run;
    }
    // The field puts the rest in a piece an event-loop pass, and has it all once its last block holds text.
    const double restIn = secondsOf([&] {
        while (notes->document()->lastBlock().text().isEmpty())
            run.longestPause = std::max(run.longestPause, secondsOf([] { QCoreApplication::processEvents(); }));
    });
    run.restIn = restIn;
    return run;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    MessageBox::startRecording();
    const QString parent = application.arguments().value(1, QDir::tempPath());
    BenchTable table(1);
    constexpr int Runs = 5;
    const qsizetype piece = 128 * 1024;

    double floorPaint = 0;
    {
        QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("notes-XXXXXX")));
        makeBook(folder.path(), pastedPicture(1000));
        std::vector<double> paints;
        for (int run = 0; run < Runs; ++run)
            paints.push_back(showNotes(folder.path(), Then::Wait).shownAndPainted);
        floorPaint = median(paints);
    }
    for (const qsizetype megabytes : {2, 16, 32}) {
        const QString text = pastedPicture(megabytes * 1'000'000);
        QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("notes-XXXXXX")));
        if (!folder.isValid())
            fail(QStringLiteral("cannot make a folder in %1").arg(parent));
        makeBook(folder.path(), text);
        std::vector<double> paints, restIns, pauses, keys, bareWholes, barePieces;
        for (int run = 0; run < Runs; ++run) {
            const NotesRun notes = showNotes(folder.path(), Then::Wait);
            paints.push_back(notes.shownAndPainted);
            restIns.push_back(notes.restIn);
            pauses.push_back(notes.longestPause);
            keys.push_back(showNotes(folder.path(), Then::Type).keyAtOnce);
            bareWholes.push_back(bareInsert(text, piece));
            barePieces.push_back(bareInsert(text.left(piece), piece));
        }
        const QString size = QStringLiteral("%1 MB notes").arg(megabytes);
        table.time(QStringLiteral("Notes page shown and painted, ") + size, median(paints), floorPaint);
        table.time(QStringLiteral("rest of the notes in while idle, ") + size, median(restIns), median(bareWholes));
        table.time(QStringLiteral("longest pause meanwhile, ") + size, median(pauses), median(barePieces));
        table.time(QStringLiteral("a key typed at once, ") + size, median(keys), median(bareWholes));
    }
    return 0;
}
