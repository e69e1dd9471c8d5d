#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A D-Bus session of its own in a temporary folder, with or without a real Secret Service (gnome-keyring, its
// keyring files in the same folder) on it. It reaches nothing of the machine's or the user's session; the
// destructor stops both programs by their process ids.
class SecretService
{
public:
    enum class Keyring { Absent, Unlocked };

    SecretService();
    ~SecretService();

    // Starts the bus and, unless Absent, the keyring with a login collection unlocked; false, with the reason in
    // error(), when either does not come up.
    bool start(Keyring keyring);
    QString error() const { return m_error; }

    // The environment for a program that is to use this session and no other: no display to start one from.
    QProcessEnvironment environment() const;
    // secret-tool store with the secret on its standard input, as another program of the desktop keeps one.
    bool store(const QStringList &attributes, const QByteArray &secret);
    // The login collection locked, as after the screen was locked or the keyring timed out.
    bool lock();

private:
    bool startBus();
    bool startKeyring();
    void stop(std::unique_ptr<QProcess> &process);

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QString m_error;
};
