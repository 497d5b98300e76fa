#pragma once

#include <QDate>
#include <QString>
#include <QTextStream>

namespace gk::tools {

struct Arguments;
class ToolSession;

// The subcommands. Each calls the domain functions the forms call, prints the system's own
// messages to `out`, throws Refused for a refusal and returns the exit code otherwise.
int createInstallationCommand(const Arguments& args, QTextStream& out);
int postCsv(ToolSession& s, const Arguments& args, QTextStream& out);
int recompute(ToolSession& s, QTextStream& out);
int checkPostingsCommand(ToolSession& s, QTextStream& out);
int yearEnd(ToolSession& s, QTextStream& out);
int reindex(ToolSession& s, QTextStream& out);
int backup(ToolSession& s, const Arguments& args, QTextStream& out);
int restore(ToolSession& s, const Arguments& args, QTextStream& out);
int importTransfer(ToolSession& s, const Arguments& args, QTextStream& out);
int interest(ToolSession& s, const Arguments& args, QTextStream& out);
int runReport(ToolSession& s, const Arguments& args, QTextStream& out);
// The year and the code lists from the folders to a database server, and back. Each logs in
// on the code lists being moved, so they need no session of the folders.
int moveToServer(const Arguments& args, QTextStream& out);
int moveFromServer(const Arguments& args, QTextStream& out);

// A date read as the date fields read it (the locale's short form, 31.3.2024, 2024-03-31);
// an invalid date for an empty text or anything else.
QDate parseDate(const QString& text);

} // namespace gk::tools
