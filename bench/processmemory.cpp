#include "processmemory.h"

#include <QFile>

namespace {

double statusFigure(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

}

double ProcessMemory::residentBytes()
{
    return statusFigure("VmRSS:");
}

double ProcessMemory::peakBytes()
{
    return statusFigure("VmHWM:");
}

bool ProcessMemory::resetPeak()
{
    // Writing 5 sets the high-water mark back to what is resident now.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
