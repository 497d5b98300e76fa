#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// What a line on an open-item account carries beyond the line itself.
struct OpenItemFields {
    QString partner;                 // sif_pp
    std::int64_t linkedDocument = 0; // veznidok
    QDate durDate;                   // datum_dur
    QDate dueDate;                   // datum_val
};

// Appends to `openItems` (PROMSA) the open item of the current row of `lines` (PROMGK): a copy
// of the line field by field, since PROMSA begins with PROMGK's fields in their order, with its
// own running number, the partner's fields and the closed flag cleared. Every writer of posting
// lines makes its open items here, so they look alike whoever wrote them.
void appendOpenItem(engine::Cursor& lines, engine::Cursor& openItems, const OpenItemFields& item);

} // namespace gk::domain
