// ctest-timeout: 120
#include "app/linuxdisplayprobe.h"

#include "base/uniquefd.h"
#include "casename.h"
#include "fakes/fakecompositor.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace velmora {
namespace {

using testing::FakeCompositor;

// The promise: a display that does not answer is given up after about a
// second, with room for a busy machine.
constexpr qint64 kGivenUpWithinMs = 2500;

// A Unix stream socket bound at `path` and closed again: the file of a
// compositor that is gone.
void leaveStaleSocket(const QString& path) {
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << path.toStdString();
}

struct WaylandCase {
    const char* name;
    const char* display;     // "<dir>" stands for the runtime folder of the fixture
    const char* runtimeDir;  // the same
    DisplayAnswer answer;
    bool overlay;
    friend void PrintTo(const WaylandCase& c, std::ostream* os) { *os << c.name; }
};

class WaylandProbe : public ::testing::TestWithParam<WaylandCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        leaveStaleSocket(runtime.filePath(QStringLiteral("wayland-stale")));
        ASSERT_TRUE(testing::writeFile(runtime.filePath(QStringLiteral("wayland-file")), "", false));
        ASSERT_TRUE(live.listening() && overlay.listening() && silent.listening() && chatty.listening());
    }
    QString expand(const char* text) const {
        return QString::fromUtf8(text).replace(QStringLiteral("<dir>"), runtime.path());
    }

    QTemporaryDir runtime;
    FakeCompositor live{runtime.filePath(QStringLiteral("wayland-live")), FakeCompositor::Manner::Answers};
    FakeCompositor overlay{runtime.filePath(QStringLiteral("wayland-overlay")),
                           FakeCompositor::Manner::AnswersWithOverlay};
    FakeCompositor silent{runtime.filePath(QStringLiteral("wayland-silent")), FakeCompositor::Manner::Silent};
    FakeCompositor chatty{runtime.filePath(QStringLiteral("wayland-chatty")),
                          FakeCompositor::Manner::Chatters};
};

TEST_P(WaylandProbe, AnswersOnlyWhereACompositorAnswersInTime) {
    const WaylandCase& c = GetParam();
    QElapsedTimer clock;
    clock.start();
    const WaylandAnswer answer = LinuxDisplayProbe().askWayland(expand(c.display), expand(c.runtimeDir));
    EXPECT_EQ(answer.answer, c.answer);
    EXPECT_EQ(answer.overlay, c.overlay);
    EXPECT_LT(clock.elapsed(), kGivenUpWithinMs);
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, WaylandProbe,
    ::testing::Values(
        WaylandCase{"NameBelowTheRuntimeFolder", "wayland-live", "<dir>", DisplayAnswer::Answers, false},
        WaylandCase{"AbsolutePath", "<dir>/wayland-live", "", DisplayAnswer::Answers, false},
        WaylandCase{"AbsolutePathIgnoresTheRuntimeFolder", "<dir>/wayland-live", "/nonexistent",
                    DisplayAnswer::Answers, false},
        WaylandCase{"OffersTheOverlayLayer", "wayland-overlay", "<dir>", DisplayAnswer::Answers, true},
        WaylandCase{"NameWithoutARuntimeFolder", "wayland-live", "", DisplayAnswer::Refuses, false},
        WaylandCase{"StaleSocketOfACompositorThatIsGone", "wayland-stale", "<dir>", DisplayAnswer::Refuses,
                    false},
        WaylandCase{"NoSocket", "wayland-none", "<dir>", DisplayAnswer::Refuses, false},
        WaylandCase{"PlainFile", "wayland-file", "<dir>", DisplayAnswer::Refuses, false},
        WaylandCase{"EmptyName", "", "<dir>", DisplayAnswer::Refuses, false},
        // The live socket itself, by a way longer than a socket address holds.
        WaylandCase{"PathTooLongForASocket",
                    "<dir>/./././././././././././././././././././././././././././././././././././././"
                    "./././././././././././././././././././././././././././wayland-live",
                    "", DisplayAnswer::Refuses, false},
        WaylandCase{"TakesTheConnectionAndNeverAnswers", "wayland-silent", "<dir>", DisplayAnswer::Silent,
                    false},
        WaylandCase{"KeepsSendingOtherEventsButNeverTheAnswer", "wayland-chatty", "<dir>",
                    DisplayAnswer::Silent, false}),
    velmora::testing::caseName);

// An X display number below /tmp/.X11-unix with no server behind it: no
// socket at all, the socket a crashed server left, or one that takes
// connections and never answers. The socket goes again with this.
class DeadX {
public:
    enum class Kind { NoSocket, StaleSocket, Silent };

    explicit DeadX(Kind kind) {
        ::mkdir("/tmp/.X11-unix", 01777);
        for (int n = 700; n < 1000; ++n) {
            m_socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFileInfo::exists(m_socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            if (kind == Kind::NoSocket) {
                m_socket.clear();
                return;
            }
            UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(m_socket);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            // The bind claims the number; one taken meanwhile is passed over.
            if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
            if (kind == Kind::Silent) {
                EXPECT_EQ(::listen(fd.get(), 4), 0);
                m_listener = std::move(fd);
            }
            return;
        }
        ADD_FAILURE() << "no free X display number";
    }
    ~DeadX() {
        if (!m_socket.isEmpty()) QFile::remove(m_socket);
    }
    DeadX(const DeadX&) = delete;
    DeadX& operator=(const DeadX&) = delete;
    QString display() const { return m_display; }

private:
    QString m_display;
    QString m_socket;
    UniqueFd m_listener;
};

struct XCase {
    const char* name;
    DeadX::Kind kind;
    DisplayAnswer answer;
    friend void PrintTo(const XCase& c, std::ostream* os) { *os << c.name; }
};

class XProbe : public ::testing::TestWithParam<XCase> {};

// The X question is asked in a child process: whatever the answer, none is
// left behind, running or unreaped.
TEST_P(XProbe, AnswersOnlyWhereAServerAnswersInTime) {
    const DeadX dead(GetParam().kind);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LinuxDisplayProbe().askX(dead.display()), GetParam().answer);
    EXPECT_LT(clock.elapsed(), kGivenUpWithinMs);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, XProbe,
    ::testing::Values(XCase{"NoSocket", DeadX::Kind::NoSocket, DisplayAnswer::Refuses},
                      XCase{"StaleSocket", DeadX::Kind::StaleSocket, DisplayAnswer::Refuses},
                      XCase{"TakesTheConnectionAndNeverAnswers", DeadX::Kind::Silent, DisplayAnswer::Silent}),
    velmora::testing::caseName);

// A display on another host is asked through libxcb in a child process;
// one that takes the connection and never answers is given up all the same.
TEST(XProbeOfAHost, GivesUpOnAServerThatNeverAnswers) {
    const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int number = 700;
    for (; number < 1000; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_LT(number, 1000) << "no free port";
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LinuxDisplayProbe().askX(QStringLiteral("127.0.0.1:%1").arg(number)), DisplayAnswer::Silent);
    EXPECT_LT(clock.elapsed(), kGivenUpWithinMs);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
}

// An Xvfb of the test's own with no client on it, as a display is when the
// program is the first to connect at logon.
class XProbeOfARealServer : public ::testing::Test {
protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is needed (Debian xvfb)";
        // Xvfb writes the number it took once it accepts clients.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("640x480x24")});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && m_server.state() != QProcess::NotRunning &&
               clock.elapsed() < 15000) {
            m_server.waitForReadyRead(500);
            number += m_server.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "no X server could be started";
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    void TearDown() override {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    QString display;

private:
    QProcess m_server;
};

struct XcbClose {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Client = std::unique_ptr<xcb_connection_t, XcbClose>;

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

TEST_F(XProbeOfARealServer, Answers) { EXPECT_EQ(LinuxDisplayProbe().askX(display), DisplayAnswer::Answers); }

// An X server resets when its last client leaves, and drops whoever connects
// meanwhile: the toolkit, connecting just after the probe, would lose its
// connection. A reset shows as the root window's properties being gone.
TEST_F(XProbeOfARealServer, TheServerDoesNotResetBetweenTheProbeAndTheNextClient) {
    const LinuxDisplayProbe probe;
    ASSERT_EQ(probe.askX(display), DisplayAnswer::Answers);
    const QByteArray name = display.toLocal8Bit();
    const char mark[] = "VELMORA_PROBE_MARK";
    {
        const Client first(xcb_connect(name.constData(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(first.get()), 0) << "the client after the probe was refused";
        const auto cookie = xcb_intern_atom(first.get(), 0, uint16_t(std::strlen(mark)), mark);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(first.get(), cookie, nullptr), &std::free);
        ASSERT_TRUE(atom);
        xcb_change_property(first.get(), XCB_PROP_MODE_REPLACE, rootOf(first.get()), atom->atom,
                            XCB_ATOM_STRING, 8, 4, "kept");
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> done(
            xcb_get_input_focus_reply(first.get(), xcb_get_input_focus(first.get()), nullptr), &std::free);
        ASSERT_TRUE(done) << "the client after the probe lost its connection";
    }
    const Client second(xcb_connect(name.constData(), nullptr));
    ASSERT_EQ(xcb_connection_has_error(second.get()), 0);
    const auto cookie = xcb_intern_atom(second.get(), 1, uint16_t(std::strlen(mark)), mark);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(second.get(), cookie, nullptr), &std::free);
    ASSERT_TRUE(atom);
    EXPECT_NE(atom->atom, xcb_atom_t(XCB_ATOM_NONE)) << "the server reset: the probe's client had left";
}

// The deadline is the probe's own: a shorter one gives up sooner.
TEST(ProbeDeadline, IsTheOneGiven) {
    const DeadX dead(DeadX::Kind::Silent);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LinuxDisplayProbe(std::chrono::milliseconds(200)).askX(dead.display()), DisplayAnswer::Silent);
    EXPECT_LT(clock.elapsed(), 900);
    EXPECT_GE(clock.elapsed(), 200);
}

}  // namespace
}  // namespace velmora
