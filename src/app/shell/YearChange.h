#pragma once

namespace gk::app {

class Prompter;
struct Session;

// Blanks the ledger folder in the settings table, so the next start asks for the business
// year, and tells the user so.
void blankLedgerFolder(Session& session, Prompter& prompter);

} // namespace gk::app
