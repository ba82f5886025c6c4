#pragma once

#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {

// A small formula document: mimetype, a content.xml that names `formula` (larger than
// the built-in one, so it is never replaced), a manifest and, on request, a thumbnail
// and a picture.
std::vector<Member> FormulaMembers(const std::string& formula, bool pictures);

}  // namespace qff::test
