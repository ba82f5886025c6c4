// Files written whole: the descriptor of the hidden file is closed once. A second
// close of the same number closes whatever file another thread was given meanwhile
// (the batch front end's workers lost packages they were reading that way).
#include <errno.h>

#include <gtest/gtest.h>

#include "engine/AtomicFile.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

TEST(AtomicFile, CommitClosesTheHiddenFileOnce) {
    const TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "a.txt"));
    ASSERT_TRUE(file.Write("abc", 3));
    errno = 0;
    ASSERT_TRUE(file.Commit());
    EXPECT_NE(errno, EBADF) << "a descriptor was closed after it had been closed";
    EXPECT_EQ(ReadFile(dir / "a.txt"), "abc");
}

}  // namespace
}  // namespace qff::test
