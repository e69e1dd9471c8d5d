#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Which address book the window opens, from its command line and what is on the disk; asks before making
// the first one.
class Startup
{
    Q_DECLARE_TR_FUNCTIONS(Startup)

public:
    struct Choice {
        // The file for the window to open.
        QString path;
        // Set when the program is to end at once with this status instead.
        std::optional<int> exitCode;
    };

    // arguments as QCoreApplication::arguments() gives them, the program's name first.
    static Choice choose(const QStringList &arguments, const QString &programFolder, QWidget *parent = nullptr);

    // The question asked when there is no address book anywhere.
    static QString createQuestion(const QString &folder);
};
