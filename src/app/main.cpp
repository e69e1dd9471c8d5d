#include "gui/window/phone.h"
#include "gui/window/startup.h"

#include "core/data/addressbooklocation.h"
#include "i18n/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Translations::install();
    // The name picks the data folder; the desktop file name lets the desktop match the window to its icon.
    QCoreApplication::setApplicationName(AddressBookLocation::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLORY_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quellory"));
    // The installed icon, from the theme; run from the build folder there is none and the window has the default.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.example.Quellory")));

    const Startup::Choice choice = Startup::choose(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    if (choice.exitCode)
        return *choice.exitCode;
    Phone window(QCoreApplication::applicationDirPath());
    window.setDatabasePath(choice.path);
    QObject::connect(&window, &Phone::programEnded, &application, &QCoreApplication::exit);
    if (!window.Load())
        return 1;
    window.show();
    return application.exec();
}
