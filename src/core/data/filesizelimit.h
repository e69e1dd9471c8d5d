#pragma once

#include <csignal>

namespace FileSizeLimit {

// Past a file-size limit (ulimit -f) the kernel ends a writing process with SIGXFSZ, in the middle of a save or
// of a file. Ignored, the write fails with an error instead, which the store and the exchange already report
// as they do a full disk, and nothing is half-done.
inline void failWritesInsteadOfStopping()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}
