#pragma once

#include "engine/Driver.h"

#include <QString>
#include <optional>

namespace gk::domain {

// An installation on a database server is named by a small file in the folder the program
// starts from: the server, its database and the user, never the password (asked at login).
// Without the file the installation lives in its folders, as it always has.
inline constexpr const char* ServerPointerName = "streznik.ini";

QString serverPointerPath(const QString& startFolder);
// The server the start folder names; nothing for an installation in folders. A file that
// names no host or database is refused with the message to show.
std::optional<engine::ServerAddress> serverOfInstallation(const QString& startFolder);
// Names the server in the start folder (the password is not written).
void writeServerPointer(const QString& startFolder, const engine::ServerAddress& address);

} // namespace gk::domain
