#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <cstdint>
#include <optional>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// Overwrites the linked-document number `veznidok` of one open line of PROMSA, as the open-items
// review offers it. The number is stored at once, in a transaction of its own, because closing
// by linked document groups lines by it and must see what the bookkeeper typed, on any
// workstation. Optimistic: the line must still be open and still hold `seen`, the number the
// user saw before typing; a line another workstation changed, closed or removed meanwhile is
// refused and nothing is overwritten.
//
// `promsa` is a cursor on PROMSA without filter or relation, used for this write only.
std::optional<Refusal> relinkOpenItem(engine::Cursor& promsa, std::int64_t recno, const engine::Decimal& seen,
                                      const engine::Decimal& wanted);

} // namespace gk::domain
