#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qff::test {

// A destination folder whose name the save pass's final notice must carry through
// unharmed: quotes, ">", "&", "%", blanks, control characters, text that looks like an
// entity, and a name typed relative to the working folder.
struct FolderCase {
    const char* name;
    std::string folder;
    bool relative;  // typed relative to the working folder
};

void PrintTo(const FolderCase& c, std::ostream* os);

// Every case, for ::testing::ValuesIn.
std::vector<FolderCase> FolderCases();

// Makes a case's folder below base and gives the text a user types for it. For a
// relative name the working folder is base until the object goes.
class TypedDestination {
  public:
    TypedDestination(const std::filesystem::path& base, const FolderCase& c);
    ~TypedDestination();
    TypedDestination(const TypedDestination&) = delete;
    TypedDestination& operator=(const TypedDestination&) = delete;

    bool Made() const { return made_; }
    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& Typed() const { return typed_; }

  private:
    std::filesystem::path savedWorkingFolder_ = std::filesystem::current_path();
    std::filesystem::path folder_;
    std::string typed_;
    bool made_ = false;
};

}  // namespace qff::test
