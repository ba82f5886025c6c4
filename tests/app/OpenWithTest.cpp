// "Open with" while the window is open: the message a second start sends, the window's
// listening socket and the second start's side of it, and the window listing what came.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>

#include "PackageFixture.h"
#include "WindowFixture.h"
#include "app/OpenWithChannel.h"
#include "app/OpenWithMessage.h"
#include "app/OpenedFiles.h"
#include "controls/CXEditPrompt.h"
#include "view/COrvantaView.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;
using State = OpenWithParse::State;

// ---- The message ---------------------------------------------------------------------

std::string Little(std::uint64_t value, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

std::string Header(std::uint64_t count, std::uint64_t length, char version = 1) {
    return std::string("QFFOPEN") + version + Little(count, 4) + Little(length, 8);
}

std::string Name(const std::string& name) {
    return Little(name.size(), 4) + name;
}

std::string Encoded(const std::vector<std::string>& names) {
    std::string message;
    std::string refusal;
    EXPECT_TRUE(EncodeOpenWith(names, message, refusal)) << refusal;
    return message;
}

TEST(OpenWithMessage, AnyBytesComeBackAndEveryPrefixWaitsForTheRest) {
    const std::vector<std::string> names = {
        "/in/a.odf",
        "/in/with\nnew line and \"quotes\" 'and' \\.odf",
        std::string("/in/not utf-8 \xff\xfe\xc3(.odf"),
        "/" + std::string(5000, 'x') + ".odf",
    };
    const std::string message = Encoded(names);
    const OpenWithParse whole = ParseOpenWith(message);
    ASSERT_EQ(whole.state, State::Complete) << whole.refusal;
    EXPECT_EQ(whole.names, names);
    for (std::size_t size = 0; size < message.size(); ++size) {
        const OpenWithParse part = ParseOpenWith(std::string_view(message).substr(0, size));
        ASSERT_EQ(part.state, State::NeedMore) << size << ": " << part.refusal;
        EXPECT_EQ(part.needed, size < kOpenWithHeaderSize ? kOpenWithHeaderSize : message.size());
    }
    // The limits themselves are allowed.
    const std::vector<std::string> most(kOpenWithMaxNames, "/a.odf");
    EXPECT_EQ(ParseOpenWith(Encoded(most)).names.size(), kOpenWithMaxNames);
}

TEST(OpenWithMessage, BrokenOrOversizedMessagesAreRefusedAsSoonAsTheyShow) {
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"a stranger's bytes", "GET / HTTP/1.0\r\n", "not a file list of this program"},
        {"stranger from the first byte", "X", "not a file list of this program"},
        {"another version", Header(1, 10, 2) + Name("/a.odf"), "version 2"},
        {"no names", Header(0, 0), "holds no names"},
        {"too many names, from the count alone", Header(100'001, 0).substr(0, 12),
         "holds 100001 names; the open window takes at most 100000"},
        {"too long, from the header alone", Header(1, kOpenWithMaxBody + 1),
         "is 67108865 bytes long; the open window takes at most 64 MiB"},
        {"lengths that cannot fit", Header(3, 11), "shorter than its names' lengths"},
        {"a name past the end", Header(1, 6) + Little(9, 4) + "/a", "ends inside its names"},
        {"count higher than the names", Header(2, 10) + Name("/a.odf"), "ends inside its names"},
        {"a relative name", Header(1, 9) + Name("a.odf"),
         "name 1 of the file list is not a full path"},
        {"an empty name", Header(2, 14) + Name("/a.odf") + Name(""),
         "name 2 of the file list is not"},
        {"a NUL byte", Header(1, 11) + Name(std::string("/a\0.odf", 7)), "holds a NUL byte"},
        {"bytes left after the names", Header(1, 12) + Name("/a.odf") + "xx",
         "more bytes than its names"},
        {"bytes after the message", Header(1, 10) + Name("/a.odf") + "x", "followed by more bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenWithParse parse = ParseOpenWith(c.bytes);
        ASSERT_EQ(parse.state, State::Refused);
        EXPECT_NE(parse.refusal.find(c.why), std::string::npos) << parse.refusal;
        EXPECT_TRUE(parse.names.empty());
    }

    // The second start refuses the same before it sends anything.
    const struct {
        const char* name;
        std::vector<std::string> names;
        const char* why;
    } sent[] = {
        {"none", {}, "holds no names"},
        {"too many", std::vector<std::string>(100'001, "/a.odf"), "holds 100001 names"},
        {"too long", std::vector<std::string>(65, "/" + std::string(1 << 20, 'n')), "64 MiB"},
        {"relative", {"/a.odf", "b.odf"}, "name 2 of the file list is not a full path"},
    };
    for (const auto& c : sent) {
        SCOPED_TRACE(c.name);
        std::string message;
        std::string refusal;
        EXPECT_FALSE(EncodeOpenWith(c.names, message, refusal));
        EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
    }
}

TEST(OpenWithMessage, RandomAndMangledBytesNeverPassAsNamesTheyAreNot) {
    std::mt19937 random(20261212);
    const std::string valid = Encoded({"/in/a.odf", "/in/b.odf", "/in/c.odf"});
    int refused = 0;
    for (int round = 0; round < 20'000; ++round) {
        std::string bytes;
        switch (round % 3) {
            case 0:  // noise
                bytes.resize(random() % 200);
                for (char& byte : bytes) {
                    byte = static_cast<char>(random());
                }
                break;
            case 1:  // a good header, then noise
                bytes = Header(random() % 8, random() % 300);
                for (unsigned i = random() % 300; i > 0; --i) {
                    bytes.push_back(static_cast<char>(random()));
                }
                break;
            default:  // a good message with a few bytes changed
                bytes = valid;
                for (int i = 0; i < 3; ++i) {
                    bytes[random() % bytes.size()] = static_cast<char>(random());
                }
                break;
        }
        const OpenWithParse parse = ParseOpenWith(bytes);
        if (parse.state == State::Refused) {
            ++refused;
            EXPECT_FALSE(parse.refusal.empty());
        } else if (parse.state == State::NeedMore) {
            EXPECT_GT(parse.needed, bytes.size());
        } else {
            std::uint64_t length = 0;
            for (const std::string& name : parse.names) {
                ASSERT_FALSE(name.empty());
                EXPECT_EQ(name[0], '/');
                EXPECT_EQ(name.find('\0'), std::string::npos);
                length += 4 + name.size();
            }
            EXPECT_EQ(kOpenWithHeaderSize + length, bytes.size());
        }
    }
    EXPECT_GT(refused, 10'000);
}

// ---- The socket ----------------------------------------------------------------------

// Runs work on a thread of its own while this thread's event loop serves the window's
// side; fails the test when it has not ended within timeoutMs.
template <typename Work>
auto OffThread(Work work, int timeoutMs = 20'000) {
    auto done = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs));
    return done.get();
}

// A peer that speaks the bytes it is given, without the second start's checks.
class RawPeer {
  public:
    explicit RawPeer(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool Connected() const { return connected_; }
    // Sends what the window takes; stops quietly when it has hung up.
    void Send(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            at += static_cast<std::size_t>(sent);
        }
    }
    // Everything until the window hangs up (or nothing more comes for a while).
    std::string Answer() {
        timeval wait{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        char buffer[256];
        for (ssize_t got; (got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        return answer;
    }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

class OpenWithSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        path = QString::fromStdString((dir / "window.socket").string());
        QObject::connect(&server, &OpenWithServer::filesArrived,
                         [this](const QStringList& files, const QStringList& left) {
                             arrived << files;
                             leftOut << left;
                         });
    }
    void Listen() {
        QString error;
        ASSERT_TRUE(server.Listen(path, &error)) << error.toStdString();
    }
    // A second start with files, as the program makes it.
    OpenWithResult Send(const QStringList& files, int timeoutMs = 5000) {
        return OffThread([&] { return SendToOpenWindow(path, files, timeoutMs); });
    }
    std::string Raw(const std::string& bytes) {
        return OffThread([&] {
            RawPeer peer(path.toStdString());
            peer.Send(bytes);
            return peer.Answer();
        });
    }
    // The window still answers: a good message is listed.
    void ExpectStillServing() {
        arrived.clear();
        const OpenWithResult result = Send({"/in/after.odf"});
        EXPECT_EQ(result.outcome, OpenWithResult::Outcome::Delivered) << result.text.toStdString();
        EXPECT_EQ(Arrived(1), QStringList{"/in/after.odf"});
    }
    // What has arrived once count names have (they are handed on from the event loop).
    QStringList Arrived(int count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= count; }, 5000));
        return arrived;
    }

    TempDir dir;
    QString path;
    OpenWithServer server;
    QStringList arrived;
    QStringList leftOut;
};

TEST_F(OpenWithSocket, TwoSecondStartsAtOnceBothArriveAndOthersThanMathFilesAreLeftOut) {
    Listen();
    const QStringList first = {"/in/a.odf", "/in/with\nnew line \"quoted\".odf", "/in/notes.txt"};
    const QStringList second = {"/in/b.ODF", "/in/c.odf"};
    const auto results = OffThread([&] {
        auto one = std::async(std::launch::async, [&] { return SendToOpenWindow(path, first); });
        auto two = std::async(std::launch::async, [&] { return SendToOpenWindow(path, second); });
        return std::make_pair(one.get(), two.get());
    });
    EXPECT_EQ(results.first.outcome, OpenWithResult::Outcome::Delivered);
    EXPECT_EQ(results.first.leftOut, 1);
    EXPECT_EQ(results.second.outcome, OpenWithResult::Outcome::Delivered);
    EXPECT_EQ(results.second.leftOut, 0);
    QStringList expected = {"/in/a.odf", "/in/with\nnew line \"quoted\".odf", "/in/b.ODF",
                            "/in/c.odf"};
    QStringList got = Arrived(4);
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(leftOut, QStringList{"/in/notes.txt: not a Math File (*.odf)"});

    // A name the window could not give back to the system byte for byte is left out
    // and counted, never listed as some other name.
    arrived.clear();
    const std::string bad = std::string("/in/latin1 \xe9t\xe9.odf");
    leftOut.clear();
    EXPECT_EQ(Raw(Header(2, 8 + bad.size() + 9) + Name(bad) + Name("/in/d.odf")), "ok 1\n");
    EXPECT_EQ(Arrived(1), QStringList{"/in/d.odf"});
    ASSERT_EQ(leftOut.size(), 1);
    EXPECT_TRUE(leftOut[0].endsWith(".odf: the name is not valid text and cannot be opened"))
        << leftOut[0].toStdString();

    // 10,000 names in one go.
    QStringList many;
    for (int i = 0; i < 10'000; ++i) {
        many << QStringLiteral("/in/many/%1.odf").arg(i);
    }
    arrived.clear();
    EXPECT_EQ(Send(many).outcome, OpenWithResult::Outcome::Delivered);
    EXPECT_EQ(Arrived(10'000), many);
}

TEST_F(OpenWithSocket, JunkAndOversizedMessagesAreRefusedAndTheWindowGoesOn) {
    Listen();
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    noise[0] = 'x';  // not by chance the magic
    const struct {
        const char* name;
        std::string bytes;
        const char* answer;
    } cases[] = {
        {"random bytes", noise, "refused: the message is not a file list of this program\n"},
        {"too many names", Header(100'001, 400'004) + Name("/a.odf"),
         "refused: the file list holds 100001 names; the open window takes at most 100000 at "
         "once\n"},
        // The window answers from the header, while the peer is still sending.
        {"too long", Header(2, 80u << 20) + Name("/" + std::string(8u << 20, 'x')),
         "refused: the file list is 83886080 bytes long; the open window takes at most 64 MiB "
         "at once\n"},
        {"a relative name", Header(1, 9) + Name("a.odf"),
         "refused: name 1 of the file list is not a full path\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raw(c.bytes), c.answer);
        EXPECT_TRUE(arrived.isEmpty());
    }
    // Too many for the second start itself: nothing is sent, and the user is told.
    const OpenWithResult tooMany = Send(QStringList(100'001, QStringLiteral("/in/a.odf")));
    EXPECT_EQ(tooMany.outcome, OpenWithResult::Outcome::Refused);
    EXPECT_EQ(tooMany.text,
              "the file list holds 100001 names; the open window takes at most "
              "100000 at once");
    ExpectStillServing();
}

TEST_F(OpenWithSocket, SlowStalledAndVanishingPeersHoldNothingUp) {
    server.SetConnectionTimeout(600);
    Listen();
    const std::string message = Encoded({"/in/slow.odf"});
    // One that stalls after its first bytes, one that goes away half-way: meanwhile a
    // second start is served at once, and the event loop keeps turning.
    RawPeer stalled(path.toStdString());
    stalled.Send(message.substr(0, 10));
    {
        RawPeer vanishing(path.toStdString());
        vanishing.Send(message.substr(0, message.size() - 3));
    }
    QElapsedTimer clock;
    clock.start();
    ExpectStillServing();
    EXPECT_LT(clock.elapsed(), 500);
    // The stalled one is let go with a reason once its time is up.
    EXPECT_EQ(OffThread([&] { return stalled.Answer(); }),
              "refused: the file list did not arrive in time\n");
    // One that sends byte by byte gets there all the same.
    arrived.clear();
    const std::string answer = OffThread([&] {
        RawPeer slow(path.toStdString());
        for (char byte : message) {
            slow.Send(std::string(1, byte));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return slow.Answer();
    });
    EXPECT_EQ(answer, "ok 0\n");
    EXPECT_EQ(Arrived(1), QStringList{"/in/slow.odf"});
}

TEST_F(OpenWithSocket, AStaleSocketIsReplacedAndAWindowThatDoesNotAnswerIsSaidSo) {
    // The socket of a window that crashed: the name is there, no one listens.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // Said at once, so that a second start can try again while the window starts.
    QElapsedTimer refusedAt;
    refusedAt.start();
    const OpenWithResult stale = Send({"/in/a.odf"}, 1000);
    EXPECT_EQ(stale.outcome, OpenWithResult::Outcome::NotListening);
    EXPECT_EQ(stale.text, "no window listens at " + path + " (yet)");
    EXPECT_LT(refusedAt.elapsed(), 900);
    Listen();
    ExpectStillServing();

    // A window that is there but frozen: it takes the connection and never answers.
    const std::string frozenPath = (dir / "frozen.socket").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, frozenPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    QElapsedTimer clock;
    clock.start();
    const OpenWithResult frozen = OffThread(
        [&] { return SendToOpenWindow(QString::fromStdString(frozenPath), {"/in/a.odf"}, 800); });
    ::close(fd);
    EXPECT_EQ(frozen.outcome, OpenWithResult::Outcome::NoAnswer);
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_LT(clock.elapsed(), 3000);
    // Nothing at all there.
    EXPECT_EQ(
        SendToOpenWindow(QString::fromStdString((dir / "none").string()), QStringList{"/a.odf"})
            .outcome,
        OpenWithResult::Outcome::NotListening);
}

TEST_F(OpenWithSocket, AnotherUsersSocketOrPeerIsNeverUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs to act as another user";
    }
    // In /tmp itself, open to everyone, so that only the checks keep the users apart.
    std::string made = "/tmp/qff-open-with-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{made};
    ::chmod(made.c_str(), 0777);
    path = QString::fromStdString(made + "/window.socket");
    Listen();
    ::chmod(path.toLocal8Bit().constData(), 0777);

    // Another user's peer, with a well-formed message: turned away unheard.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        RawPeer peer(path.toStdString());
        if (!peer.Connected()) {
            ::_exit(4);
        }
        peer.Send(Encoded({"/in/theirs.odf"}));
        ::_exit(peer.Answer().empty() ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QTest::qWait(100);
    EXPECT_TRUE(arrived.isEmpty());

    // A socket that is not this user's: the second start does not hand it the names.
    ASSERT_EQ(::chown(path.toLocal8Bit().constData(), 65534, 65534), 0);
    const OpenWithResult result = Send({"/in/mine.odf"});
    EXPECT_EQ(result.outcome, OpenWithResult::Outcome::NoAnswer);
    EXPECT_EQ(result.text, path + " is not this user's socket of the open window");
    EXPECT_TRUE(arrived.isEmpty());
}

// ---- The window ----------------------------------------------------------------------

class OpenedFilesWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeWindow();
        opened = std::make_unique<OpenedFiles>(&Frame(), nullptr);
    }
    void TearDown() override {
        opened.reset();
        WindowTest::TearDown();
    }
    // A damaged package in the test's folder, as a path the window lists.
    QString Package(const std::string& name) {
        return Q(MakeDamagedPackage(files.path(), name, "x", false));
    }
    std::unique_ptr<OpenedFiles> opened;
    TempDir files;
};

TEST_F(OpenedFilesWindow, ListedAsSelectFilesListsThemWithItsDuplicateNotice) {
    const QString a = Package("a.odf");
    const QString b = Package("b.odf");
    SelectFiles({a});
    opened->Add({b, a});
    EXPECT_EQ(Rows(), (QStringList{a, b}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, a + " already exist in the list.");
    EXPECT_EQ(notices[0].style, kMbIconInformation);
    EXPECT_EQ(LogText(), "Select .odf file(s) to Repair....");
    EXPECT_TRUE(View().RepairEnabled());
}

// A file handed over after a repair is added below it: the repaired rows keep their
// folders, marks and log, Save still saves them. Only Select files starts anew.
TEST_F(OpenedFilesWindow, FilesFromOutsideNeverThrowAwayARepair) {
    const QString a = Package("a.odf");
    const QString b = Package("b.odf");
    SelectFiles({a});
    RepairAndWait();
    const fs::path folder = View().RowFolder(0);
    ASSERT_TRUE(fs::is_directory(folder));
    const QString log = LogText();

    opened->Add({b, a});
    EXPECT_EQ(Rows(), (QStringList{a, b}));
    EXPECT_TRUE(fs::is_directory(folder)) << "the repair was wiped";
    EXPECT_EQ(View().RowFolder(0), folder);
    EXPECT_EQ(View().RowMark(0), 1);
    EXPECT_EQ(View().RowMark(1), 0);
    EXPECT_TRUE(LogText().startsWith(log)) << LogText().toStdString();
    EXPECT_TRUE(LogText().endsWith(OpenedFiles::AddedToRepairedListLine(1)))
        << LogText().toStdString();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, a + " already exist in the list.");
    EXPECT_TRUE(View().SaveEnabled());

    // Save still saves the repaired file; the new one has not been repaired yet.
    Find<CXEditPrompt>("Destination")->SetText(Q(files.path()));
    Click("Save");
    WaitForPass();
    EXPECT_TRUE(fs::exists(files.path() / "MENDED_a.odf"));
    EXPECT_FALSE(fs::exists(files.path() / "MENDED_b.odf"));

    // The window's own Select files empties the repaired list, as it always has.
    const QString c = Package("c.odf");
    SelectFiles({c});
    EXPECT_EQ(Rows(), QStringList{c});
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(OpenedFilesWindow, FilesThatComeDuringAPassWaitForItsEndAndTheLogSaysSo) {
    const QString a = Package("a.odf");
    const QString late = Package("late.odf");
    const QString later = Package("later.odf");
    SelectFiles({a});
    QStringList rowsDuringPass;
    bool added = false;
    WatchPassCalls([&] {
        if (!added && View().PassActive()) {
            added = true;
            opened->Add({late, later, a});
            rowsDuringPass = Rows();
        }
    });
    RepairAndWait();
    ASSERT_TRUE(added);
    EXPECT_EQ(rowsDuringPass, QStringList{a});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 3; }, 5000));
    // Added below the repaired row, which keeps its repair.
    EXPECT_EQ(Rows(), (QStringList{a, late, later}));
    EXPECT_EQ(View().RowMark(0), 1);
    EXPECT_TRUE(fs::is_directory(View().RowFolder(0)));
    EXPECT_TRUE(View().SaveEnabled());
    EXPECT_TRUE(LogText().contains(a + "  Repaired....")) << LogText().toStdString();
    EXPECT_TRUE(
        LogText().endsWith("2 file(s) received while the process was running are now "
                           "listed...."))
        << LogText().toStdString();
    EXPECT_EQ(OpenedFiles::ArrivedDuringPassLine(1),
              "1 file(s) received while the process was running are now listed....");
}

TEST_F(OpenedFilesWindow, FilesThatComeWhileANoticeIsUpWaitForItToClose) {
    const QString a = Package("a.odf");
    const QString c = Package("c.odf");
    SelectFiles({a});
    QStringList rowsUnderNotice;
    onNotice = [&](const Notice&) {
        if (rowsUnderNotice.isEmpty()) {
            opened->Add({c});
            rowsUnderNotice = Rows();
        }
    };
    opened->Add({a});
    EXPECT_EQ(rowsUnderNotice, QStringList{a});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 2; }, 5000));
    EXPECT_EQ(Rows(), (QStringList{a, c}));
}

// What cannot be listed is named in the window with its reason, not only on the second
// start's standard error.
TEST_F(OpenedFilesWindow, NamesLeftOutAreShownWithTheirReason) {
    const QString a = Package("a.odf");
    const QString gone = Q(files.path() / "gone.odf");
    opened->Add({gone, a}, {"/in/notes.txt: not a Math File (*.odf)"});
    EXPECT_EQ(Rows(), QStringList{a});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text,
              "These file(s) were not listed:<br>/in/notes.txt: not a Math File "
              "(*.odf)<br>" +
                  gone + ": no such file");
    EXPECT_EQ(notices[0].style, kMbIconInformation);

    // Nothing listable at all: the notice alone, the list as it was.
    notices.clear();
    opened->Add({}, {"/in/\uFFFD.odf: the name is not valid text and cannot be opened"});
    EXPECT_EQ(Rows(), QStringList{a});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.endsWith("cannot be opened"));

    // A long list is cut, saying how many more.
    QStringList many;
    for (int i = 0; i < OpenedFiles::kNoticeLines + 3; ++i) {
        many << QStringLiteral("/in/%1.txt: not a Math File (*.odf)").arg(i);
    }
    const QString notice = OpenedFiles::LeftOutNotice(many);
    EXPECT_EQ(notice.count("<br>"), OpenedFiles::kNoticeLines + 1);
    EXPECT_TRUE(notice.endsWith("<br>and 3 more."));
}

}  // namespace
}  // namespace qff::test
