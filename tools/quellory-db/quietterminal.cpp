/*
 * Turns echo off between constructor and destructor, with signal handlers that turn it on again if
 * the program is ended meanwhile. The saved state is file-wide, because a handler gets no object,
 * so one QuietTerminal may exist at a time.
 */
#include "quietterminal.h"

#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

termios savedTerminal{};
volatile std::sig_atomic_t terminalSaved = 0;
struct sigaction savedActions[std::size(Signals)]{};

void restoreTerminal()
{
    if (terminalSaved)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

// Only async-signal-safe calls: the echo back on, then the signal as it would have ended the program.
void restoreAndRaise(int signal)
{
    restoreTerminal();
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    // The signal is blocked while its handler runs, so the default action strikes once this
    // returns.
    raise(signal);
}

}

QuietTerminal::QuietTerminal()
{
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    // The order matters: settings saved, then handlers, then echo off, so a signal at any point
    // finds something to restore.
    terminalSaved = 1;
    struct sigaction handler{};
    handler.sa_handler = restoreAndRaise;
    sigemptyset(&handler.sa_mask);
    for (size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &handler, &savedActions[i]);
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
}

QuietTerminal::~QuietTerminal()
{
    if (!terminalSaved)
        return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    terminalSaved = 0;
    for (size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &savedActions[i], nullptr);
}
