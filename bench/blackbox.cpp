/*
 * Measures other programs by running them as child processes and watching only what comes out of
 * them. The constructor starts Xvfb and connects to it, and window needs that connection: it waits
 * for a top-level window to be mapped, then samples its pixels until they settle. sqliteRead needs
 * no display and times an answer through a pair of pipes. Both read the child's peak memory before
 * ending it, and report trouble through Run::failure.
 */
#include "blackbox.h"

#include "processmemory.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An image taken while the window changes can fail; the next one will do.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// The environment of this process with the given variables replaced.
class Environment
{
public:
    // An empty list gives a plain copy of this process's environment.
    explicit Environment(const QList<QPair<QByteArray, QByteArray>> &overrides)
    {
        for (char **variable = environ; *variable; ++variable) {
            const QByteArray entry(*variable);
            bool replaced = false;
            // The '=' belongs to the comparison, so that DISPLAY does not also drop a variable
            // whose name merely begins with it.
            for (const auto &[name, value] : overrides)
                replaced = replaced || entry.startsWith(name + '=');
            if (!replaced)
                m_entries << entry;
        }
        for (const auto &[name, value] : overrides)
            m_entries << name + '=' + value;
        // The pointers lead into the entries' own buffers, so they are taken once the list is
        // complete, and the object must outlive the spawn that uses them.
        for (QByteArray &entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char **pointers() { return m_pointers.data(); }

private:
    QList<QByteArray> m_entries;
    std::vector<char *> m_pointers;
};

// Looks the program up on PATH and returns its process ID, or -1 when it could not be started. The
// caller has to wait for the child.
pid_t spawn(const QString &program, const QStringList &arguments, char **environment, bool quiet)
{
    QList<QByteArray> words{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        words << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}

BlackBox::BlackBox()
{
    int ready[2];
    if (pipe(ready) != 0) {
        m_failure = QStringLiteral("no pipe for the X server");
        return;
    }
    // The server writes its display number to the pipe once it takes connections.
    Environment environment({});
    m_server = spawn(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QString::number(ready[1]), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")},
                     environment.pointers(), true);
    // With this copy of the write end still open, the read below would never see the end of the
    // pipe if the server died early.
    close(ready[1]);
    if (m_server < 0) {
        close(ready[0]);
        m_failure = QStringLiteral("Xvfb could not be started (Debian package xvfb)");
        return;
    }
    QByteArray number;
    char byte = 0;
    // A server that writes "99" and a newline becomes display ":99"; one that ends without writing
    // leaves the number empty.
    while (read(ready[0], &byte, 1) == 1 && byte != '\n')
        number += byte;
    close(ready[0]);
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb did not start");
        return;
    }
    m_displayName = QStringLiteral(":") + QString::fromLatin1(number);
    m_display = XOpenDisplay(m_displayName.toLatin1().constData());
    if (!m_display)
        m_failure = QStringLiteral("no connection to Xvfb");
    // Xlib's default handler ends the process on an error. This one holds for the whole process,
    // not just this connection.
    XSetErrorHandler(ignoreXError);
}

BlackBox::~BlackBox()
{
    // The connection goes first: Xlib ends the process when it finds the server gone.
    if (m_display)
        XCloseDisplay(m_display);
    // The check matters, since kill with -1 would signal every process this user may signal.
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
}

BlackBox::Run BlackBox::window(const QString &program)
{
    Run run;
    if (!m_display) {
        run.failure = m_failure;
        return run;
    }
    const Window root = DefaultRootWindow(m_display);
    // Asked for before the program starts, so that its MapNotify cannot be missed; the sync then
    // throws away events left from an earlier run.
    XSelectInput(m_display, root, SubstructureNotifyMask);
    XSync(m_display, True);

    Environment environment({{"DISPLAY", m_displayName.toLatin1()}, {"QT_QPA_PLATFORM", "xcb"}});
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program, {}, environment.pointers(), true);
    if (pid < 0) {
        run.failure = QStringLiteral("the program could not be started");
        return run;
    }
    const auto end = [&] {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    };

    Window window = 0;
    while (!window) {
        // Waits 5 ms at most, so that a program that has ended or shows nothing is noticed without
        // an event.
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, 5);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            // Menus, tooltips and the like set override_redirect and do not count as the program's
            // window.
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
                window = event.xmap.window;
        }
        if (!window && (waitpid(pid, nullptr, WNOHANG) == pid || secondsSince(start) > 300)) {
            run.failure = QStringLiteral("the program showed no window");
            return run;
        }
    }
    run.mappedSeconds = secondsSince(start);
    // Nobody reads these events from here on, so they would only pile up in the queue.
    XSelectInput(m_display, root, NoEventMask);

    // Images of the window until no new one has appeared for a while; the window is painted from the first
    // image that is one of those it settled on (a blinking caret gives two).
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, window, &attributes);
    struct Sample {
        double seconds;
        size_t image;
    };
    std::vector<Sample> samples;
    QSet<size_t> seen;
    double lastNew = run.mappedSeconds;
    constexpr double settled = 1.5;
    while (secondsSince(start) - lastNew < settled) {
        XImage *image = XGetImage(m_display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        const double seconds = secondsSince(start);
        if (image) {
            // Only a hash of the pixels is kept, as samples come too often to hold every image.
            const size_t hash = qHashBits(image->data, size_t(image->bytes_per_line) * size_t(image->height));
            XDestroyImage(image);
            samples.push_back({seconds, hash});
            if (!seen.contains(hash)) {
                seen.insert(hash);
                lastNew = seconds;
            }
        }
        // A window that never stops changing would otherwise keep the loop going for ever.
        if (seconds > 300)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Say image A is seen at 0.20 s, B at 0.30 s, C first at 0.80 s, and then B and C in turn. The
    // last new image came at 0.80 s, so B and C are the settled ones, and the first sample showing
    // either is B at 0.30 s, which is the time reported.
    QSet<size_t> settledImages;
    for (const Sample &sample : samples)
        if (sample.seconds >= lastNew)
            settledImages.insert(sample.image);
    for (const Sample &sample : samples) {
        if (settledImages.contains(sample.image)) {
            run.seconds = sample.seconds;
            break;
        }
    }
    // Has to come before end(), after which the process and its figures are gone.
    run.peakBytes = ProcessMemory::peakBytesOf(pid);
    end();
    // Without a single image the time is still zero.
    run.ok = run.seconds > 0;
    if (!run.ok)
        run.failure = QStringLiteral("no image of the window");
    return run;
}

BlackBox::Run BlackBox::sqliteRead(const QString &file, const QString &query)
{
    Run run;
    // Its peak is read while it waits for more input after the answer: a figure taken once it has ended would
    // start from this process's own, which the child inherits until it executes the program.
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        run.failure = QStringLiteral("no pipes for sqlite3");
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // A child holding the write end of its own input would never see that input end.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const QByteArray fileName = file.toLocal8Bit();
    std::vector<char *> argv{const_cast<char *>("sqlite3"), const_cast<char *>("-readonly"), const_cast<char *>("-batch"),
                             const_cast<char *>(fileName.constData()), nullptr};
    const QByteArray marker("quellory-bench: read done");
    // Commands run in order, so the marker is printed after the last row. The semicolon and line
    // break close the query, since a dot command needs a line of its own.
    const QByteArray commands = query.toUtf8() + ";\n.print " + marker + "\n";
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies; keeping output[1] open here would leave the read below waiting
    // after sqlite3 ended.
    close(input[0]);
    close(output[1]);
    if (!started) {
        close(input[1]);
        close(output[0]);
        run.failure = QStringLiteral("sqlite3 could not be started (Debian package sqlite3)");
        return run;
    }
    const bool written = write(input[1], commands.constData(), size_t(commands.size())) == commands.size();
    QByteArray tail;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        // The output ended before the marker came: the time stays zero and the run counts as
        // failed.
        if (got <= 0)
            break;
        // Only the end of the output matters: it is where the marker arrives.
        tail.append(buffer, got);
        if (tail.contains(marker)) {
            run.seconds = secondsSince(start);
            break;
        }
        // A marker split between two reads is still found: if 10 of its 25 bytes end this one,
        // they are among the 25 kept, and the next read completes them.
        if (tail.size() > marker.size())
            tail = tail.right(marker.size());
    }
    run.peakBytes = ProcessMemory::peakBytesOf(pid);
    // The end of its input is what makes sqlite3 exit, so waiting before this would never return.
    close(input[1]);
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The marker alone shows only that .print ran, so the whole input must also have been written
    // and the exit status be 0.
    run.ok = written && run.seconds > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok)
        run.failure = QStringLiteral("sqlite3 did not read %1").arg(file);
    return run;
}
