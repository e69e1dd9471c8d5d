/*
 * Each figure comes from the kernel's status text of a process: one labelled line, scaled from kB
 * to bytes. A file that cannot be opened, or has no such line, gives 0.
 */
#include "processmemory.h"

#include <QFile>

namespace {

double statusFigure(const QByteArray &name, const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "VmRSS:    2048 kB" leaves "2048 kB" once label and padding are gone; 2048 times 1024 gives
    // 2097152.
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

double ProcessMemory::peakBytesOf(long pid)
{
    return statusFigure("VmHWM:", QString::number(pid));
}

bool ProcessMemory::resetPeak()
{
    // Writing 5 sets the high-water mark back to what is resident now.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
