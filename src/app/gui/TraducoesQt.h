// Qt's own texts (the file dialogs, the standard buttons of a message box) in
// the user's language.
#pragma once

class QCoreApplication;

namespace tavolux {

// Installs Qt's translation of its own texts ("qtbase") for the language of
// the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), read from the
// folder where Qt keeps its translations; the translator belongs to
// `aplicacao`. Returns false and changes nothing when that folder has no
// translation for the language (Debian: package qt6-translations-l10n); Qt's
// texts then stay in English.
bool InstalarTraducoesQt(QCoreApplication& aplicacao);

}  // namespace tavolux
