#pragma once

#include <QString>
#include <optional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

struct LoggedInUser {
    QString code;  // sif_up, as stored
    int level = 0; // sto_up
};

// The user whose code is `code` when the typed password, trimmed and in upper case, gives
// that user's stored hash exactly; nothing otherwise. Reads UPOR of SIFRANTI.
std::optional<LoggedInUser> authenticate(engine::Workspace& ws, const QString& code, const QString& typedPassword);

} // namespace gk::domain
