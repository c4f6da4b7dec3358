// The program's languages: the translations of our messages (gridloader_LANG.qm) and Qt's own
// (qtbase_LANG.qm: the standard buttons, the editors' menus) for a locale, and the hooks through
// which the layers without Qt translate their messages and write their numbers.
#pragma once

#include <QLocale>

// Loads both translations for locale (none for English or a language we do not have), drops the
// ones loaded before, and sets the hooks of core/Translation.h. Usable before the application
// object exists (the command line's texts); the application object gets them as soon as it exists
// (InstallTranslations) or at once when it already does. Ours are looked for in
// share/gridloader/translations beside the installed program, then in the build tree.
void LoadTranslations(const QLocale& locale = QLocale::system());
// Gives the loaded translations to the application object, for Qt's own texts and QObject::tr.
void InstallTranslations();
