#pragma once

#include "app/framework/Prompter.h"

#include <QString>
#include <QStringList>

namespace gk::bench {

// No dialog may wait for a person in a benchmark; a message means the figure is wrong.
class SilentPrompter : public app::Prompter {
public:
    QStringList said;
    void message(const QString&, const QString& text, app::Icon) override { said << text; }
    bool ask(const QString&, const QString& text, app::Icon, bool) override
    {
        said << text;
        return false;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    void waitWindow(const QString&) override {}
    app::LocateAnswer locateOrInstall(const QString&, const QString&) override { return {}; }
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }
    app::Choice abortRetryIgnore(const QString&, const QString& text, app::Icon) override
    {
        said << text;
        return app::Choice::Abort;
    }
};

// The journal form's Next as the user steps it: the real form opened on `start` of the ledger
// `gk` (code lists `sifranti`) on the current storage, `steps` steps each timed with all the
// form does (the seek past the document, the overall totals, both grids and the document's
// totals).
struct JournalSteps {
    double meanMs = 0;
    double slowestMs = 0;
    QString reached; // the document the last step showed
};
JournalSteps stepJournalForm(const QString& gk, const QString& sifranti, const QString& start, int steps);

} // namespace gk::bench
