/*
 * Reads one name of the markup's small languages, moving the caller's index past it.
 */
#include "htmlbox/NameScanner.h"

namespace qff {

namespace {

bool StartsName(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('.');
}

}  // namespace

QString ScanName(const QString& text, int& i, QChar stop) {
    const int n = text.size();
    // Characters that cannot start a name are skipped; if none can, i reaches the end and the name
    // is empty.
    while (i < n && !StartsName(text.at(i))) {
        ++i;
    }
    const int start = i;
    // Past the first character anything but a space or `stop` belongs to the name, so "a-b" is one
    // name; i stops on the terminator.
    while (i < n && text.at(i) != QLatin1Char(' ') && text.at(i) != stop) {
        ++i;
    }
    return text.mid(start, i - start);
}

}  // namespace qff
