#include "support/FormulaTokens.h"

#include "support/TestFiles.h"

namespace qff::test {

std::vector<std::string> TokenTexts(const std::string& body) {
    std::vector<std::string> tokens;
    for (std::size_t at = body.find("<m"); at != std::string::npos; at = body.find("<m", at + 1)) {
        const std::size_t close = body.find('>', at);
        const std::string name = body.substr(at + 1, body.find_first_of(" >", at) - at - 1);
        if (name == "mi" || name == "mn" || name == "mo" || name == "mtext") {
            tokens.push_back(body.substr(close + 1, body.find('<', close) - close - 1));
        }
    }
    return tokens;
}

bool WellFormed(const std::vector<std::filesystem::path>& files, std::string* why) {
    std::string command =
        "python3 -c 'import sys, xml.dom.minidom\n"
        "for f in sys.argv[1:]: xml.dom.minidom.parse(f)'";
    for (const auto& file : files) {
        command += " '" + file.string() + "'";
    }
    return RunCommand(command, why) == 0;
}

}  // namespace qff::test
