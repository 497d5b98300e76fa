#pragma once

#include <QString>

namespace gk::engine {

// Slovenian alphabetical order as a plain string whose byte order is the order of the texts:
// a b c č ć d đ e … s š t … z ž, after spaces, punctuation and digits; then foreign accents
// (e < é); then case (lower before upper). Letters of other alphabets follow ž.
//
// The mapping is our own rather than QCollator's or ICU's: keys are stored in the tables, and a
// stored key must mean the same on every workstation and after every library upgrade, so it
// depends only on Unicode's decompositions, which never change. The key is printable ASCII, so
// it compares byte for byte in SQLite without any collation of ours, in every program.
//
// Trailing spaces (the padding of C fields) do not count.
QString sortKey(const QString& text);

// The part of a key that decides the letters alone; the key of every text that begins with
// `prefix` (letter case and foreign accents aside) begins with it, so a prefix search is a
// range seek on the key column. Spaces at the end count here: they were typed.
QString sortKeyPrefix(const QString& prefix);

} // namespace gk::engine
