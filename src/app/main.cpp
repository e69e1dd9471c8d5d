#include "phone.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Phone window(QCoreApplication::applicationDirPath());
    QObject::connect(&window, &Phone::programEnded, &application, &QCoreApplication::exit);
    if (!window.Load())
        return 1;
    window.show();
    return application.exec();
}
