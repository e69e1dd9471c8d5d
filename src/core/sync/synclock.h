#pragma once

#include <QString>

// Holds the one sync of an address book file: an exclusive flock on the file itself, so that a second name for
// it (a symbolic or a hard link) finds it held too. The system lets it go when the process ends, however it ends.
class SyncLock
{
public:
    enum class Result { Held, HeldElsewhere, NoFile };

    SyncLock() = default;
    ~SyncLock();

    SyncLock(const SyncLock &) = delete;
    SyncLock &operator=(const SyncLock &) = delete;

    Result take(const QString &file);

private:
    int m_descriptor = -1;
};
