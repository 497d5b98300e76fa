#pragma once

#include "engine/Field.h"

// Shorthands for the table definition files only.
namespace gk::schema::build {

using engine::FieldDef;

// Amounts are N(19,2) unless a table says otherwise.
inline FieldDef amount(const QString& name)
{
    return FieldDef::N(name, 19, 2);
}

// A tag named like the field it orders by.
inline engine::TagDef tag(const QString& field)
{
    return {field, {field}, false};
}

// A tag in Slovenian alphabetical order over a field of names.
inline engine::TagDef nameTag(const QString& field)
{
    return {field, {field}, false, {field}};
}

inline engine::TagDef primaryKey(const QString& field)
{
    return {field, {field}, true};
}

} // namespace gk::schema::build
