// The program's languages: our translations and Qt's own for the user's locale, and the hooks that
// give them to the layers without Qt.
#include "ui/TranslationFiles.h"

#include "core/Translation.h"
#include "ui/ApplicationTitle.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

#ifndef GL_BUILD_TRANSLATIONS
#define GL_BUILD_TRANSLATIONS ""
#endif

namespace {
// Null until a matching file has been loaded, and again after a load that finds none; the texts
// then stay as written in the source.
std::unique_ptr<QTranslator> ours;
// Also null when nothing was found; the loops below skip it.
std::unique_ptr<QTranslator> qts;
// The locale whose numbers the messages write; grouped even in the C locale, which Qt leaves
// ungrouped.
QLocale numbers = QLocale::c();

std::string TranslateText(const char* context, const char* text)
{
    if (ours) {
        const QString translated = ours->translate(context, text);
        // An empty result means the translator has no entry for this text, so the source text is
        // used.
        if (!translated.isEmpty())
            return translated.toStdString();
    }
    return text;
}

std::string LocaleNumber(std::int64_t n)
{
    return numbers.toString(qlonglong(n)).toStdString();
}

QString InstalledFolder()
{
    const QString exe = QString::fromStdString(ExecutableFileName());
    return exe.left(exe.lastIndexOf('/')) + QStringLiteral("/../share/gridloader/translations");
}

std::unique_ptr<QTranslator> Load(const QLocale& locale, const QString& name, const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>();
    // The first folder with a file that loads wins; later ones are not tried. The locale overload
    // also tries less specific names, so a file for the language alone can serve a regional
    // locale.
    for (const QString& folder : folders)
        if (!folder.isEmpty() && translator->load(locale, name, QStringLiteral("_"), folder))
            return translator;
    return nullptr;
}

void Uninstall()
{
    // Before the application object exists nothing has been installed, so there is nothing to take
    // out.
    if (!QCoreApplication::instance())
        return;
    for (QTranslator* t : {ours.get(), qts.get()})
        if (t)
            QCoreApplication::removeTranslator(t);
}
} // namespace

void LoadTranslations(const QLocale& locale)
{
    // Must come before the assignments below, which destroy the old translators.
    Uninstall();
    ours = Load(locale, QStringLiteral("gridloader"), {InstalledFolder(), QStringLiteral(GL_BUILD_TRANSLATIONS)});
    qts = Load(locale, QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    numbers = locale;
    // Clears the option that leaves out group separators, which Qt sets for the C locale: 1234567
    // is written as 1,234,567.
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    Translation::SetHooks(TranslateText, LocaleNumber);
    if (QCoreApplication::instance())
        InstallTranslations();
}

void InstallTranslations()
{
    // Qt asks the translator installed last first, so ours takes precedence over Qt's own.
    for (QTranslator* t : {qts.get(), ours.get()})
        if (t)
            QCoreApplication::installTranslator(t);
}
