/*
 * Starts dbus-daemon and, on request, gnome-keyring-daemon as child processes whose socket,
 * settings, logs and keyring files lie in one temporary folder. start() brings up the bus before
 * the keyring, which has to claim its name there, and each step polls for a visible sign that the
 * program is ready. environment() works out the bus address from the same folder, so store(),
 * lock() and the keyring meet on one socket. store() and lock() need a start() that succeeded with
 * the keyring; start() and lock() leave the reason for a failure in m_error, store() gives only
 * false.
 */
#include "secretservice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const QString SecretsName = QStringLiteral("org.freedesktop.secrets");

// No service folders: nothing is started on demand, so the bus holds only what the test started on it.
const char BusSettings[] = "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path=%1</listen>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";

// Sets the process up without starting it. Both of its streams go to one log file, which logOf()
// reads back into the error text. The death signal follows the thread that starts the child, not
// the whole test program, so that thread must outlive the session.
std::unique_ptr<QProcess> childProcess(const QProcessEnvironment &environment, const QString &log)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(log);
    // A test that dies on the way must not leave its session running.
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

// A log that cannot be opened gives an empty string, so an error message can still be put together
// around it.
QString logOf(const QString &path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}

SecretService::SecretService() = default;

// The keyring goes first, while its bus still runs. The folder is removed only after this body,
// with the members, so neither program loses its files while it is stopped here.
SecretService::~SecretService()
{
    stop(m_keyring);
    stop(m_bus);
}

bool SecretService::start(Keyring keyring)
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    return startBus() && (keyring == Keyring::Absent || startKeyring());
}

QProcessEnvironment SecretService::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same path stands in the settings startBus() writes; the two must stay alike, or clients
    // look for a socket nobody listens on.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("bus")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

bool SecretService::store(const QStringList &attributes, const QByteArray &secret)
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(QUELLORY_SECRET_TOOL), QStringList{QStringLiteral("store"), QStringLiteral("--label=test")} + attributes);
    tool.write(secret);
    // The end of input tells the tool that the secret is complete; without it the tool would wait
    // for more.
    tool.closeWriteChannel();
    // Not starting, taking over 20 seconds, crashing and an exit code other than 0 all come out as
    // false.
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool SecretService::lock()
{
    const QString name = QStringLiteral("secretservice-test");
    bool locked = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), name);
        QDBusMessage call = QDBusMessage::createMethodCall(SecretsName, QStringLiteral("/org/freedesktop/secrets"),
                                                           QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
        // The service expects an array of object paths, so the list is passed typed, even for one
        // collection.
        call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
        const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
        locked = reply.type() == QDBusMessage::ReplyMessage;
        if (!locked)
            m_error = reply.errorMessage();
    }
    // A connection stays open as long as an object refers to it; the inner block has let go of the
    // last one, so this really closes it.
    QDBusConnection::disconnectFromBus(name);
    return locked;
}

// Works once for each folder: mkdir() fails when the runtime folder is already there.
bool SecretService::startBus()
{
    const QString settings = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(settings);
    const QByteArray text = QString::fromLatin1(BusSettings).arg(m_folder.filePath(QStringLiteral("bus"))).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write the bus's settings");
        return false;
    }
    // Closing writes out what is still buffered, so the daemon reads whole settings.
    file.close();
    const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(runtime) || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_error = QStringLiteral("cannot make the session's runtime folder");
        return false;
    }
    const QString log = m_folder.filePath(QStringLiteral("bus.log"));
    m_bus = childProcess(QProcessEnvironment::systemEnvironment(), log);
    // With --nofork the daemon stays the very child QProcess knows, so stop() signals the right
    // process.
    m_bus->start(QStringLiteral(QUELLORY_DBUS_DAEMON), {QStringLiteral("--config-file=") + settings, QStringLiteral("--nofork")});
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_bus->state() != QProcess::NotRunning) {
        if (QFileInfo::exists(m_folder.filePath(QStringLiteral("bus"))))
            return true;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("dbus-daemon did not come up: %1").arg(logOf(log));
    return false;
}

bool SecretService::startKeyring()
{
    QProcessEnvironment environment = this->environment();
    // HOME and both XDG folders are moved, so that the daemon neither reads nor writes the user's
    // own keyrings.
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
    const QString log = m_folder.filePath(QStringLiteral("keyring.log"));
    m_keyring = childProcess(environment, log);
    m_keyring->start(QStringLiteral(QUELLORY_GNOME_KEYRING_DAEMON),
                     {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    // The login keyring is made with, and unlocked by, the password read from standard input: one for this run alone.
    m_keyring->waitForStarted(10000);
    m_keyring->write(QUuid::createUuid().toByteArray());
    m_keyring->waitForBytesWritten(10000);
    m_keyring->closeWriteChannel();
    const QString name = QStringLiteral("secretservice-start");
    bool up = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), name);
        const QDeadlineTimer deadline(20000);
        while (!up && !deadline.hasExpired() && m_keyring->state() != QProcess::NotRunning) {
            // The keyring counts as up once its name has an owner on the bus, not when its process
            // runs.
            up = bus.interface()->isServiceRegistered(SecretsName);
            if (!up)
                QThread::msleep(20);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    if (!up)
        m_error = QStringLiteral("gnome-keyring-daemon did not come up: %1").arg(logOf(log));
    return up;
}

// Takes a process that was never made or has already ended. The state check also guards kill():
// processId() is 0 when nothing runs, and a signal to 0 would reach the test's own process group.
void SecretService::stop(std::unique_ptr<QProcess> &process)
{
    if (process && process->state() != QProcess::NotRunning) {
        ::kill(pid_t(process->processId()), SIGTERM);
        if (!process->waitForFinished(10000)) {
            ::kill(pid_t(process->processId()), SIGKILL);
            process->waitForFinished(10000);
        }
    }
    process.reset();
}
