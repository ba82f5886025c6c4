#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qff::test {

// The texts of the token elements (mi, mn, mo, mtext, with or without a namespace
// prefix) of a formula body, in order.
std::vector<std::string> TokenTexts(const std::string& body);

// The markup of a formula body as a row of tokens for comparing two bodies whatever
// prefixes their elements carry: each element start as its local name with its
// attributes (local names, sorted; namespace declarations left out), and a token
// element (mi, mn, mo, mtext, ms, mspace, mglyph) or annotation with its text as it
// stands. Nothing when the body cannot be read as markup.
std::optional<std::vector<std::string>> MarkupTokens(const std::string& body);

// Whether part's tokens are the original's in order, some perhaps left out.
bool TokensInOrder(const std::vector<std::string>& part, const std::vector<std::string>& original);

// Whether python's XML parser accepts every file given (why it did not in *why): the
// judge is independent of the code that rebuilt them.
bool WellFormed(const std::vector<std::filesystem::path>& files, std::string* why);

}  // namespace qff::test
