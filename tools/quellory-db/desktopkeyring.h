#pragma once

#include <QString>

#include <optional>

// The sync's password in the desktop keyring (the Secret Service), read and written through secret-tool: the
// password goes through its standard input and output, never onto a command line.
namespace DesktopKeyring {

// The password kept for user at url; nothing, with what to do about it in problem, when the keyring cannot give it.
std::optional<QString> lookup(const QString &url, const QString &user, QString *problem);
// Keeps password for user at url in place of any kept before; false, with why in problem, when it was not kept.
bool store(const QString &url, const QString &user, const QString &password, QString *problem);

}
