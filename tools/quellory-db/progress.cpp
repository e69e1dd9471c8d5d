/*
 * Redraws one status line in place on standard error and wipes it when the object ends.
 */
#include "progress.h"

#include "core/exchange/importreport.h"

#include <cstdio>
#include <unistd.h>

Progress::Progress()
    : m_terminal(isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    // The line is wiped so the summary that follows starts clean.
    if (m_shown)
        std::fputs("\r\033[K", stderr);
}

void Progress::show(qint64 people, double fraction)
{
    // The first call finds no running timer and draws at once; calls within 200 ms of the last
    // drawing are dropped, not queued.
    if (!m_terminal || (m_timer.isValid() && m_timer.elapsed() < 200))
        return;
    m_timer.start();
    const QString counted = Counted::people(people);
    const QString text = fraction >= 0 ? QStringLiteral("\r%1, %2%").arg(counted).arg(int(fraction * 100)) : QStringLiteral("\r%1").arg(counted);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_shown = true;
}
