// The parts of the shell that work without the window: the single-instance lock and
// the looks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <QSet>
#include <QSettings>
#include <filesystem>

#include "PackageFixture.h"
#include "app/Looks.h"
#include "app/SingleInstanceLock.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

// ---- Single instance ---------------------------------------------------------------

TEST(SingleInstance, ASecondLockIsRefusedUntilTheFirstEnds) {
    TempDir dir;
    const std::string path = (dir.path() / "instance.lock").string();
    {
        SingleInstanceLock first(path);
        ASSERT_TRUE(first.Acquire());
        EXPECT_FALSE(first.AlreadyExisted());

        SingleInstanceLock second(path);
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(second.AlreadyExisted());
    }
    // The file stays behind, but without a holder the next start goes ahead.
    EXPECT_TRUE(fs::exists(path));
    SingleInstanceLock third(path);
    EXPECT_TRUE(third.Acquire());
    EXPECT_FALSE(third.AlreadyExisted());
}

// What may stand where the lock should be; none of it may pass silently as a lock.
enum class LockSquat { kLinkAsFile, kFolderAsFile, kFolderOthersCanWrite, kFolderOfAnotherUser };

struct LockSquatCase {
    const char* label;
    LockSquat what;
};

class LockCannotBeTaken : public ::testing::TestWithParam<LockSquatCase> {};

TEST_P(LockCannotBeTaken, IsReportedNotIgnored) {
    TempDir dir;
    const fs::path folder = dir.path() / "run";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    const fs::path path = folder / "instance.lock";
    const fs::path victim = dir.path() / "victim";
    switch (GetParam().what) {
        case LockSquat::kLinkAsFile:
            fs::create_symlink(victim, path);
            break;
        case LockSquat::kFolderAsFile:
            fs::create_directory(path);
            break;
        case LockSquat::kFolderOthersCanWrite:
            ::chmod(folder.c_str(), 0777);
            break;
        case LockSquat::kFolderOfAnotherUser:
            if (::geteuid() != 0) {
                GTEST_SKIP() << "needs to hand a folder to another user";
            }
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            break;
    }
    SingleInstanceLock lock(path.string());
    EXPECT_FALSE(lock.Acquire());
    EXPECT_FALSE(lock.AlreadyExisted());
    EXPECT_NE(lock.FailureText().find(path.string()), std::string::npos) << lock.FailureText();
    EXPECT_FALSE(fs::exists(victim)) << "made through the link";
}

const LockSquatCase kLockSquats[] = {
    {"LinkAsFile", LockSquat::kLinkAsFile},
    {"FolderAsFile", LockSquat::kFolderAsFile},
    {"FolderOthersCanWrite", LockSquat::kFolderOthersCanWrite},
    {"FolderOfAnotherUser", LockSquat::kFolderOfAnotherUser},
};

INSTANTIATE_TEST_SUITE_P(Squat, LockCannotBeTaken, ::testing::ValuesIn(kLockSquats),
                         [](const auto& test) { return std::string(test.param.label); });

constexpr char kLockName[] = "FORMULAFIXGlobal_{05CA3573-B449-4e0b-83F5-7FD612E378FORMULAFIX}.lock";

// The lock lives where no other user can make anything first: the runtime folder, or
// without a private one a folder of this user's under the home's cache folder. What
// another user made in the shared temporary folder never stands in its way.
TEST(SingleInstance, DefaultLockIsInAFolderNoOtherUserCanMake) {
    TempDir dir;
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const fs::path home = dir.path() / "home";
    fs::create_directory(home);
    const ScopedEnv tmp("TMPDIR", dir.path().c_str());
    const ScopedEnv homeEnv("HOME", home.c_str());
    const ScopedEnv cacheEnv("XDG_CACHE_HOME", nullptr);
    // Junk where an earlier version kept the lock without a runtime folder: a folder of
    // another user's (when the test may make one), or a file.
    const fs::path oldPlace = dir.path() / ("FORMULAFIXGlobal-" + std::to_string(::geteuid()));
    fs::create_directory(oldPlace);
    ::chmod(oldPlace.c_str(), 0777);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(oldPlace.c_str(), 65534, 65534), 0);
    }
    const fs::path inCache = home / ".cache" / "quillmark-formula-fixer" / kLockName;
    {
        const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
        const std::string path = SingleInstanceLock::DefaultPath();
        EXPECT_EQ(path, (runtime / kLockName).string());
        EXPECT_EQ(path.find('\\'), std::string::npos);
    }
    {
        const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(SingleInstanceLock::DefaultPath(), inCache.string());
        // A new account: no cache folder yet.
        SingleInstanceLock lock;
        ASSERT_TRUE(lock.Acquire()) << lock.FailureText();
        struct stat info {};
        ASSERT_EQ(::lstat(inCache.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(inCache.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0077, 0u) << "no one else may even read it";
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(second.AlreadyExisted()) << second.FailureText();
    }
    {
        // A runtime folder others can write to is not used; the cache folder named by
        // the environment is.
        ::chmod(runtime.c_str(), 0777);
        const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
        const ScopedEnv cache("XDG_CACHE_HOME", (dir.path() / "cache").c_str());
        EXPECT_EQ(SingleInstanceLock::DefaultPath(),
                  (dir.path() / "cache" / "quillmark-formula-fixer" / kLockName).string());
    }
}

// Two users on one machine, one temporary folder and no runtime folder: each runs an
// instance of their own.
TEST(SingleInstance, TwoUsersEachRunTheirOwnInstance) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs to act as another user";
    }
    // In /tmp itself: the test's own temporary folder is closed to other users.
    std::string made = "/tmp/qff-two-users-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path shared = made;
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{shared};
    ::chmod(shared.c_str(), 01777);
    const fs::path myHome = shared / "mine";
    const fs::path theirHome = shared / "theirs";
    fs::create_directory(myHome);
    fs::create_directory(theirHome);
    ASSERT_EQ(::chown(theirHome.c_str(), 65534, 65534), 0);
    const ScopedEnv tmp("TMPDIR", shared.c_str());
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    const ScopedEnv home("HOME", myHome.c_str());
    SingleInstanceLock mine;
    ASSERT_TRUE(mine.Acquire()) << mine.FailureText();

    const pid_t child = ::fork();
    if (child == 0) {
        // The other user: the first instance neither blocks nor shares their lock.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        ::setenv("HOME", theirHome.c_str(), 1);
        SingleInstanceLock theirs;
        SingleInstanceLock second;
        const bool ok = theirs.Acquire() && !second.Acquire() && second.AlreadyExisted();
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    SingleInstanceLock second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.AlreadyExisted());
}

// ---- Looks -------------------------------------------------------------------------

TEST(Looks, EachStoredValueGivesItsOwnLookAndOthersTheDefault) {
    QSet<QString> seen;
    for (int value = 210; value <= 218; ++value) {
        const looks::Look look = looks::For(value);
        EXPECT_EQ(look.value, value);
        const QString key = look.style + look.palette.color(QPalette::Window).name() +
                            look.palette.color(QPalette::Highlight).name();
        EXPECT_FALSE(seen.contains(key)) << value;
        seen.insert(key);
    }
    for (int other : {0, 209, 219, -1}) {
        EXPECT_EQ(looks::For(other).value, looks::kDefaultLook) << other;
    }
}

TEST(Looks, MissingSettingIsStoredAsTheDefaultAndAStoredOneIsRead) {
    QSettings settings(QStringLiteral("QuillmarkFormulaFixer"),
                       QStringLiteral("Quillmark Formula Fixer"));
    settings.remove(QStringLiteral("ApplicationLook"));
    settings.sync();
    EXPECT_EQ(looks::ReadStored(), 215);
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("ApplicationLook")).toInt(), 215);
    settings.setValue(QStringLiteral("ApplicationLook"), 212);
    settings.sync();
    EXPECT_EQ(looks::ReadStored(), 212);
    settings.remove(QStringLiteral("ApplicationLook"));
}

}  // namespace
}  // namespace qff::test
