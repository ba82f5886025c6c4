#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qff::test {

// The texts of the token elements (mi, mn, mo, mtext) of a formula body, in order.
std::vector<std::string> TokenTexts(const std::string& body);

// Whether python's XML parser accepts every file given (why it did not in *why): the
// judge is independent of the code that rebuilt them.
bool WellFormed(const std::vector<std::filesystem::path>& files, std::string* why);

}  // namespace qff::test
