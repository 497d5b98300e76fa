#pragma once

class QLineEdit;
class QPlainTextEdit;

namespace gk::app {

// Letters become capitals as they are typed, the caret staying where it was.
void upperCaseAsTyped(QLineEdit* edit);
void upperCaseAsTyped(QPlainTextEdit* edit);
// Entering the field selects its whole content, so that typing replaces it.
void selectAllOnEntry(QLineEdit* edit);

} // namespace gk::app
