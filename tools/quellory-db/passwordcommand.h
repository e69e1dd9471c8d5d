#pragma once

#include <QString>

#include <optional>

// The password from the user's own command (sync --password-command), run through /bin/sh as mail programs do.
namespace PasswordCommand {

// The first line of the command's standard output; nothing, with why in problem, when the command fails or says
// nothing. The command shares the terminal, so it can ask for a passphrase of its own.
std::optional<QString> run(const QString &command, QString *problem);

}
