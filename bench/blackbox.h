#pragma once

#include <QString>

#include <sys/types.h>

// Starts programs as a user would and times them from outside: a window under a private X server until it is
// mapped and shows what it will go on showing, the command-line read of a query until its answer is out.
class BlackBox
{
public:
    struct Run {
        bool ok = false;
        QString failure;
        double seconds = 0;
        // For a window: until the server mapped it.
        double mappedSeconds = 0;
        double peakBytes = 0;
    };

    // Starts a private X server; check isReady().
    BlackBox();
    ~BlackBox();
    BlackBox(const BlackBox &) = delete;
    BlackBox &operator=(const BlackBox &) = delete;

    bool isReady() const { return m_display != nullptr; }
    QString failure() const { return m_failure; }

    // Runs the program until its first window is mapped and painted, then ends it.
    Run window(const QString &program);
    // Runs the query through the sqlite3 command-line program, until the last row of its answer is out.
    static Run sqliteRead(const QString &file, const QString &query);

private:
    pid_t m_server = -1;
    QString m_displayName;
    struct _XDisplay *m_display = nullptr;
    QString m_failure;
};
