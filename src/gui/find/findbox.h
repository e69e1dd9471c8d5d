#pragma once

#include <QObject>

#include <functional>

class BookFinder;
class FindDialog;
class Navigator;
class QWidget;

// Ctrl+F in the window: the find box over the address book's find index, which it builds after start-up and
// keeps in step with the window's saves.
class FindBox : public QObject
{
    Q_OBJECT

public:
    // showPerson moves the window to the person chosen, by record number.
    FindBox(QWidget *window, std::function<void(qint64)> showPerson);
    ~FindBox() override;

    // Starts the index of the open book once the window is up, and follows the navigator's saves and rereads.
    void follow(Navigator &navigator, const QString &bookPath);
    void open();

private:
    QWidget *m_window;
    std::function<void(qint64)> m_showPerson;
    BookFinder *m_finder = nullptr;
    FindDialog *m_dialog = nullptr;
};
