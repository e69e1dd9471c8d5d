#include "synclock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SyncLock::~SyncLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

SyncLock::Result SyncLock::take(const QString &file)
{
    // SQLite locks with fcntl; a flock on its own descriptor never meets those, so the window saves as before.
    m_descriptor = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        return Result::NoFile;
    while (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return Result::HeldElsewhere;
    }
    return Result::Held;
}
