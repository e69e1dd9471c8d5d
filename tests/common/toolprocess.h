#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The built quellory-db run to its end as a user or a script runs it, with what it wrote on each stream.
namespace ToolProcess {

struct Result {
    // -1 when it did not end within two minutes or ended by a crash.
    int status = -1;
    QString output;
    QString errors;
};

// Standard input holds input and then ends, so nothing waits for a terminal.
Result run(const QStringList &arguments, const QProcessEnvironment &environment, const QByteArray &input = {});

}
