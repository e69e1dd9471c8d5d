#pragma once

#include <QDialog>

class BookFinder;
class QLabel;
class QLineEdit;
class QListWidget;

// The small find box: a line to type into and the people whose fields hold what was typed, listed in name
// order as one types; Enter or a double click chooses one.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    FindDialog(BookFinder &finder, QWidget *parent);

    // Puts the caret in the line with its text selected, as a find box opened again does.
    void startTyping();

signals:
    void personChosen(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listMatches();
    void choose();

    BookFinder &m_finder;
    QLineEdit *m_text;
    QListWidget *m_matches;
    QLabel *m_status;
};
