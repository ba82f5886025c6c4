#pragma once

#include <QChar>
#include <QString>

namespace qff {

// The names of the markup's small languages (attribute names, style sheet selectors and
// property names) are read alike: a name starts at a letter, digit or "." and runs to a
// space or the character that ends it ("=", "{" or ":").
//
// Skips from `i` to the next name start and returns the name, leaving `i` just after
// it; returns an empty string, with `i` at the end of `text`, when no name is left.
QString ScanName(const QString& text, int& i, QChar stop);

}  // namespace qff
