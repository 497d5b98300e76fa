#pragma once

class QCoreApplication;

namespace gk::app {

// The platform's own texts (Yes/No and the other stock buttons, the file and print dialogs,
// the context menus of text fields) in Slovenian with Slovenian access keys, whatever the
// system's language: every text of the program is Slovenian, and a question answered "Da"
// must not be asked with "Yes". Returns false when the translations are not installed.
bool loadSlovenianPlatformTexts(QCoreApplication& app);

} // namespace gk::app
