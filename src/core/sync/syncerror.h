#pragma once

#include <QString>

#include <stdexcept>

// A sync that could not go on: the message names the server's URL or the file, never a password.
class SyncError : public std::runtime_error
{
public:
    explicit SyncError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};
