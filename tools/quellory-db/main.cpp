#include "phonefile.h"
#include "samplepeople.h"

#include "data/sqliteconnection.h"
#include "data/storeerror.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int usage(QTextStream &err)
{
    err << "usage: quellory-db create FILE [--sample N]\n"
           "  Creates an empty address book, or one with N made-up people.\n";
    return 2;
}

int create(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.size() != 1 && !(arguments.size() == 3 && arguments.at(1) == QLatin1String("--sample")))
        return usage(err);
    qint64 sample = 0;
    if (arguments.size() == 3) {
        bool ok = false;
        sample = arguments.at(2).toLongLong(&ok);
        if (!ok || sample < 0) {
            err << "quellory-db: --sample takes a number of people, not " << arguments.at(2) << "\n";
            return 2;
        }
    }
    const QString path = arguments.at(0);
    PhoneFile::create(path);
    if (sample > 0) {
        SqliteConnection connection(path);
        SamplePeople::add(connection, sample);
    }
    out << "Created " << path << " with " << sample << (sample == 1 ? " person.\n" : " people.\n");
    return 0;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage(err);
    const QString command = arguments.takeFirst();
    try {
        if (command == QLatin1String("create"))
            return create(arguments, out, err);
    } catch (const StoreError &error) {
        err << "quellory-db: " << error.text() << "\n";
        return 1;
    }
    return usage(err);
}
