#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

void installFrom(const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // On Unix QLocale::system() reads LC_ALL, LC_MESSAGES, LANG and LANGUAGE itself instead of asking the C
    // library, so LANG=de_DE.UTF-8 gives German even where that locale was never generated; load() then tries
    // each of its uiLanguages() in turn (de_AT, then de) for NAME_LANGUAGE.qm.
    if (translator->load(QLocale::system(), name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}

void Translations::install()
{
    // Qt's catalogue first: the one installed last is asked first, and ours knows nothing of Qt's texts.
    installFrom(QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installFrom(QStringLiteral("quellory"), QStringLiteral(":/i18n"));
}
