#pragma once

#include <QString>

#include <stdexcept>

// A failure to read or write people in a contact file or on a CardDAV server, with a message that names the file
// or the server's URL, never a password.
class ExchangeError : public std::runtime_error
{
public:
    explicit ExchangeError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }

    QString text() const { return m_text; }

private:
    QString m_text;
};
