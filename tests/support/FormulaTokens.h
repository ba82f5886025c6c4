#pragma once

#include <string>
#include <vector>

namespace qff::test {

// The texts of the token elements (mi, mn, mo, mtext) of a formula body, in order.
std::vector<std::string> TokenTexts(const std::string& body);

}  // namespace qff::test
