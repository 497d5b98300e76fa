#pragma once

namespace gk::app {

class Prompter;
struct Session;

// Blanks the ledger folder in the settings table, so the next start asks for the business
// year, and tells the user so. False, the failure shown, when the settings table could not
// be written.
bool blankLedgerFolder(Session& session, Prompter& prompter);

} // namespace gk::app
