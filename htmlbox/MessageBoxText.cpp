/*
 * Turns a text field into the string to show.
 */
#include "htmlbox/MessageBoxText.h"

namespace qff {

QString MessageBoxText::Resolve(const StringTable* table, bool builtinOnly) const {
    if (!isId_) {
        return text_;
    }
    if (builtinOnly || table == nullptr) {
        return {};
    }
    const auto it = table->find(id_);
    if (it == table->end()) {
        return {};
    }
    // Only table entries are cut to 259 characters; a direct text is returned whole.
    return it->second.left(259);
}

}  // namespace qff
