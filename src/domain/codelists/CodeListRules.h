#pragma once

#include "domain/common/Refusal.h"
#include "engine/Value.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// A field a code list will not store empty, with the message that names it.
struct RequiredField {
    QString field;
    QString message;
};

// The fields the code-list form `form` (SIUPOR, SISIKOPL, SIPART, SISTM, SIVALU, SIOBDO)
// asks for on save, in the order it asks; empty for a form it does not know.
QList<RequiredField> requiredFields(const QString& form);

// The first required field left empty (blanks count as empty), in the order given.
std::optional<Refusal> missingRequired(const QList<RequiredField>& required,
                                       const std::function<engine::Value(const QString&)>& valueOf);

// The store failed on the primary key: the code is taken, also by a row marked deleted
// that still holds it.
Refusal codeTaken(const QString& codeField);

// Periods have no primary key; a new period's code is kept unique by counting the stored
// periods with exactly that code (rows marked deleted left out). `periods` is a cursor on
// OBDO of its own: its filter is changed. The new row itself is not stored yet and counts
// as one more.
std::optional<Refusal> newPeriodRefusal(engine::Cursor& periods, const QString& code);

} // namespace gk::domain
