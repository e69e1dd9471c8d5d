#pragma once

// Echo off on the terminal while a password is typed, and back on when this ends: at the end of its scope, and
// on Ctrl+C, SIGTERM or SIGHUP too, which would otherwise leave the user's terminal silent.
class QuietTerminal
{
public:
    QuietTerminal();
    ~QuietTerminal();

    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;
};
