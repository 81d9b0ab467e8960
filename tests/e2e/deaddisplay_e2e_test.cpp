// ctest-timeout: 180
// The real program at a logon whose X display is gone: DISPLAY names a number
// whose server crashed (its socket file stays, nobody listens) or never was
// (no socket at all), as a crashed XWayland or a variable left over from an
// earlier session leaves it. The toolkit would end the process on such a
// display; the run starts its tasks all the same, without windows or on a
// Wayland display that answers, and says once why. So it does when a display
// takes the connection and never answers, where the toolkit would wait for
// ever: such a display is given up after a second.
#include "casename.h"
#include "desktopsession.h"
#include "fakes/fakecompositor.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "waylandsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace velmora {
namespace {

using testing::DeadXDisplay;
using testing::Finished;

class DeadDisplay : public ::testing::Test {
protected:
    DeadDisplay() : env(testing::privateFolders(root.path(), {QStringLiteral("work")})) {}

    QString storePath() const { return testing::storeBelow(root.filePath(QStringLiteral("config"))); }
    QString work(const QString& name) const { return root.filePath(QStringLiteral("work/") + name); }
    QString marker(const QString& word) {
        const QString path = work(word + QStringLiteral(".sh"));
        EXPECT_TRUE(testing::writeMarker(path, word, work(QStringLiteral("evidence")))) << path.toStdString();
        return path;
    }
    QStringList evidence() const { return testing::linesOf(work(QStringLiteral("evidence"))); }
    void seed(const std::function<void(SettingsStore&)>& fill) {
        SqliteStore store(storePath());
        fill(store);
    }
    Finished velmora(const QStringList& args, const QProcessEnvironment& with) {
        return testing::runToEnd(QStringLiteral(VELMORA_BINARY), args, with, 30000);
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

struct DeadSession {
    const char* name;
    DeadXDisplay::Kind kind;
    const char* wayland;  // WAYLAND_DISPLAY; nullptr: unset
    const char* chosen;   // QT_QPA_PLATFORM
    const char* why;      // what the warning says before its consequence; %1: the dead X display
    friend void PrintTo(const DeadSession& s, std::ostream* os) { *os << s.name; }
};

class LogonWithoutAnyDisplay : public DeadDisplay, public ::testing::WithParamInterface<DeadSession> {};

// The selection wait would show a window; with nothing to show it on, the
// stored default key applies at once and every task of that configuration
// starts.
TEST_P(LogonWithoutAnyDisplay, StartsTheTasksOfTheDefaultKeyAndSaysWhyOnce) {
    const DeadSession& c = GetParam();
    const DeadXDisplay dead(c.kind);
    seed([&](SettingsStore& s) {
        s.write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
        writeTask(s, 1,
                  {QStringLiteral("First"), marker(QStringLiteral("first")), QStringLiteral("DW"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
        writeTask(s, 2,
                  {QStringLiteral("In b"), marker(QStringLiteral("in_b")), QStringLiteral("0"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("b")});
        writeTask(s, 3,
                  {QStringLiteral("Only a"), marker(QStringLiteral("only_a")), QStringLiteral("0"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("a")});
        writeTask(s, 4,
                  {QStringLiteral("Last"), marker(QStringLiteral("last")), QStringLiteral("0"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    });
    QProcessEnvironment with = env;
    with.insert(QStringLiteral("DISPLAY"), dead.display());
    if (c.wayland) with.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(c.wayland));
    if (c.chosen) with.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.chosen));

    const Finished o = velmora({QStringLiteral("/run"), QStringLiteral("/skwait=5")}, with);

    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    // The first task is not waited for: its evidence may come last.
    testing::eventually([&] { return evidence().size() >= 3; });
    QStringList started = evidence();
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started,
              (QStringList{QStringLiteral("first"), QStringLiteral("in_b"), QStringLiteral("last")}));
    EXPECT_EQ(o.errLines(),
              (QStringList{QStringLiteral("velmora: ") + QString::fromUtf8(c.why).arg(dead.display()) +
                               QStringLiteral("; the tasks are started without windows and with the stored "
                                              "default key."),
                           QStringLiteral("velmora: task 1 \"First\": started"),
                           QStringLiteral("velmora: task 2 \"In b\": started and finished"),
                           QStringLiteral("velmora: task 3 \"Only a\": skipped: not in configuration 'b'"),
                           QStringLiteral("velmora: task 4 \"Last\": started and finished")}));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, LogonWithoutAnyDisplay,
    ::testing::Values(DeadSession{"StaleXSocket", DeadXDisplay::Kind::StaleSocket, nullptr, nullptr,
                                  "the X display %1 does not answer and WAYLAND_DISPLAY is not set"},
                      DeadSession{"NoXSocket", DeadXDisplay::Kind::NoSocket, nullptr, nullptr,
                                  "the X display %1 does not answer and WAYLAND_DISPLAY is not set"},
                      DeadSession{
                          "WaylandGoneToo", DeadXDisplay::Kind::StaleSocket, "wayland-velmora-none", nullptr,
                          "neither the X display %1 nor the Wayland display wayland-velmora-none answers"},
                      DeadSession{"XcbChosenByTheUser", DeadXDisplay::Kind::StaleSocket, nullptr, "xcb",
                                  "the X display %1 does not answer and WAYLAND_DISPLAY is not set"}),
    velmora::testing::caseName);

TEST_F(DeadDisplay, TheMainWindowNamesTheDisplayThatDoesNotAnswer) {
    const DeadXDisplay dead(DeadXDisplay::Kind::StaleSocket);
    QProcessEnvironment with = env;
    with.insert(QStringLiteral("DISPLAY"), dead.display());
    const Finished o = velmora({}, with);
    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(
        o.errLines(),
        QStringList{QStringLiteral("velmora: a desktop session is needed: the X display %1 does not answer "
                                   "and WAYLAND_DISPLAY is not set; only \"velmora /run\" runs without one.")
                        .arg(dead.display())});
    EXPECT_FALSE(QFile::exists(storePath())) << "it stopped before opening the store";
}

// /UNINSTALL with a display that does not answer says what it did in lines,
// exactly as without any display.
TEST_F(DeadDisplay, UninstallWritesItsLinesAsWithoutADisplay) {
    const Finished without = velmora({QStringLiteral("/uninstall")}, env);
    const DeadXDisplay dead(DeadXDisplay::Kind::StaleSocket);
    QProcessEnvironment with = env;
    with.insert(QStringLiteral("DISPLAY"), dead.display());
    const Finished o = velmora({QStringLiteral("/uninstall")}, with);
    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.exitCode, without.exitCode) << o.err.toStdString();
    EXPECT_FALSE(o.out.isEmpty());
    EXPECT_EQ(o.out, without.out);
    EXPECT_EQ(o.err, without.err);
}

// A session whose XWayland is gone while the compositor lives: the windows
// go to the compositor, where the letter pressed chooses the configuration.
class DeadXBesideWayland : public testing::WaylandSession {};

TEST_F(DeadXBesideWayland, TheWindowsGoToWaylandAndTheLetterIsReceived) {
    const DeadXDisplay dead(DeadXDisplay::Kind::StaleSocket);
    seed([&](SettingsStore& s) {
        task(s, 1, QStringLiteral("bee"), QStringLiteral("b"));
        task(s, 2, QStringLiteral("ant"), QStringLiteral("a"));
        task(s, 3, QStringLiteral("all"), QStringLiteral("*"));
    });
    QProcessEnvironment with = env;
    with.insert(QStringLiteral("DISPLAY"), dead.display());
    startVelmora({QStringLiteral("/run"), QStringLiteral("/skwait=30")}, tracingProtocol(with));
    ASSERT_TRUE(testing::eventually([&] { return selectionWindowUp(); })) << diagnostics();
    ASSERT_TRUE(testing::eventually(
        [&] {
            type(QStringLiteral("b"));
            return velmoraEnded(300);
        },
        20000))
        << "the letter never ended the wait";
    EXPECT_TRUE(velmoraSucceeded());
    testing::eventually([&] { return evidence().size() >= 2; }, 5000);
    QStringList started = evidence();
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (QStringList{QStringLiteral("all"), QStringLiteral("bee")}));

    const QStringList lines =
        QString::fromStdString(diagnostics()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString warning = QStringLiteral(
                                "velmora: the X display %1 does not answer; the windows go to the "
                                "Wayland display %2.")
                                .arg(dead.display(), env.value(QStringLiteral("WAYLAND_DISPLAY")));
    EXPECT_EQ(lines.filter(QStringLiteral("display")), QStringList{warning})
        << lines.join('\n').toStdString();
    for (const char* task : {"task 1 \"bee\": started", "task 2 \"ant\": skipped", "task 3 \"all\": started"})
        EXPECT_EQ(lines.filter(QLatin1String(task)).size(), 1) << task << "\n"
                                                               << lines.join('\n').toStdString();
}

// --- displays that take the connection and never answer ---------------------------

// What the session names beside a silent display.
enum class Beside { Nothing, DeadX, LiveX, SilentX };

struct SilentSession {
    const char* name;
    bool silentWayland;  // WAYLAND_DISPLAY names a socket that never answers
    Beside x;            // what DISPLAY names
    // The warning before its consequence; %1: the X display, %2: the Wayland
    // display.
    const char* why;
    friend void PrintTo(const SilentSession& s, std::ostream* os) { *os << s.name; }
};

class SilentDisplay : public DeadDisplay, public ::testing::WithParamInterface<SilentSession> {
protected:
    void SetUp() override {
        if (GetParam().x == Beside::LiveX && !testing::XServer::installed())
            GTEST_SKIP() << "Xvfb is needed (Debian xvfb)";
        if (GetParam().x == Beside::LiveX) {
            server = std::make_unique<testing::XServer>();
            ASSERT_FALSE(server->display().isEmpty()) << "no X server could be started";
        }
        ASSERT_TRUE(compositor.listening());
    }

    // The session of the case: its displays named as a logon names them.
    QProcessEnvironment session() const {
        QProcessEnvironment with = env;
        if (GetParam().silentWayland) with.insert(QStringLiteral("WAYLAND_DISPLAY"), kSilentWayland);
        const QString x = xDisplay();
        if (!x.isEmpty()) with.insert(QStringLiteral("DISPLAY"), x);
        return with;
    }
    QString xDisplay() const {
        switch (GetParam().x) {
        case Beside::Nothing: return {};
        case Beside::DeadX: return deadX.display();
        case Beside::LiveX: return server->display();
        case Beside::SilentX: return silentX.display();
        }
        return {};
    }
    QString why() const {
        return QString::fromUtf8(GetParam().why)
            .replace(QStringLiteral("%1"), xDisplay())
            .replace(QStringLiteral("%2"), kSilentWayland);
    }
    // The display that never answers, as the warning names it.
    QString silentOne() const {
        return GetParam().silentWayland ? QStringLiteral("the Wayland display ") + kSilentWayland
                                        : QStringLiteral("the X display ") + silentX.display();
    }

    const QString kSilentWayland = QStringLiteral("wayland-silent");
    // A listener this test owns, that takes connections into its backlog and
    // never reads them.
    testing::FakeCompositor compositor{root.filePath(QStringLiteral("runtime/wayland-silent")),
                                       testing::FakeCompositor::Manner::Silent};
    const DeadXDisplay deadX{DeadXDisplay::Kind::StaleSocket};
    const DeadXDisplay silentX{DeadXDisplay::Kind::Silent};
    std::unique_ptr<testing::XServer> server;
};

// Every task of the list starts, the display that never answered is named
// once, and the run takes hardly longer than the same run without any
// display.
TEST_P(SilentDisplay, TheLogonStartsEveryTaskAndNamesTheSilentDisplayOnce) {
    seed([&](SettingsStore& s) {
        writeTask(s, 1,
                  {QStringLiteral("First"), marker(QStringLiteral("first")), QStringLiteral("DW"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
        writeTask(s, 2,
                  {QStringLiteral("Second"), marker(QStringLiteral("second")), QStringLiteral("0"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
        writeTask(s, 3,
                  {QStringLiteral("Third"), marker(QStringLiteral("third")), QStringLiteral("0"),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    });
    const QStringList run{QStringLiteral("/run"), QStringLiteral("/skwait=0")};
    const Finished without = velmora(run, env);
    ASSERT_EQ(without.exitCode, 0) << without.err.toStdString();
    ASSERT_TRUE(testing::eventually([&] { return evidence().size() == 3; }));
    ASSERT_TRUE(QFile::remove(work(QStringLiteral("evidence"))));

    const Finished o = velmora(run, session());

    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(testing::eventually([&] { return evidence().size() >= 3; }));
    QStringList started = evidence();
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started,
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    const QStringList lines = o.errLines();
    EXPECT_EQ(lines.filter(silentOne()), QStringList{why()}) << o.err.toStdString();
    for (const char* task : {"task 1 \"First\": started", "task 2 \"Second\": started and finished",
                             "task 3 \"Third\": started and finished"})
        EXPECT_EQ(lines.filter(QLatin1String(task)).size(), 1) << task << "\n" << o.err.toStdString();
    // A second for each silent display, with room for a busy machine.
    EXPECT_LT(o.ms, without.ms + 4000) << "without a display: " << without.ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SilentDisplay,
    ::testing::Values(
        SilentSession{
            "WaylandAlone", true, Beside::Nothing,
            "velmora: DISPLAY is not set and the Wayland display %2 does not answer within 1 s; the "
            "tasks are started without windows and with the stored default key."},
        SilentSession{"WaylandBesideADeadX", true, Beside::DeadX,
                      "velmora: the X display %1 does not answer and the Wayland display %2 does not answer "
                      "within 1 s; the tasks are started without windows and with the stored default key."},
        SilentSession{"WaylandBesideAWorkingX", true, Beside::LiveX,
                      "velmora: the Wayland display %2 does not answer within 1 s; the windows go to the X "
                      "display %1."},
        SilentSession{
            "XAlone", false, Beside::SilentX,
            "velmora: the X display %1 does not answer within 1 s and WAYLAND_DISPLAY is not set; the "
            "tasks are started without windows and with the stored default key."},
        SilentSession{"XBesideASilentWayland", true, Beside::SilentX,
                      "velmora: the X display %1 does not answer within 1 s and the Wayland display %2 does "
                      "not answer within 1 s; the tasks are started without windows and with the stored "
                      "default key."}),
    velmora::testing::caseName);

class SilentDisplayWithoutX : public SilentDisplay {};

// The main window needs a display: it ends with a message that names the
// silent one, about a second later, instead of waiting for ever.
TEST_P(SilentDisplayWithoutX, TheMainWindowEndsWithItsMessage) {
    const Finished o = velmora({}, session());
    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.exitCode, 1);
    QString expected = why();
    expected.replace(QStringLiteral("velmora: "), QStringLiteral("velmora: a desktop session is needed: "));
    expected.replace(
        QStringLiteral("; the tasks are started without windows and with the stored default key."),
        QStringLiteral("; only \"velmora /run\" runs without one."));
    EXPECT_EQ(o.errLines(), QStringList{expected}) << o.err.toStdString();
    EXPECT_LT(o.ms, 6000);
    EXPECT_FALSE(QFile::exists(storePath())) << "it stopped before opening the store";
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SilentDisplayWithoutX,
    ::testing::Values(
        SilentSession{
            "WaylandAlone", true, Beside::Nothing,
            "velmora: DISPLAY is not set and the Wayland display %2 does not answer within 1 s; the "
            "tasks are started without windows and with the stored default key."},
        SilentSession{"WaylandBesideADeadX", true, Beside::DeadX,
                      "velmora: the X display %1 does not answer and the Wayland display %2 does not answer "
                      "within 1 s; the tasks are started without windows and with the stored default key."},
        SilentSession{
            "XAlone", false, Beside::SilentX,
            "velmora: the X display %1 does not answer within 1 s and WAYLAND_DISPLAY is not set; the "
            "tasks are started without windows and with the stored default key."}),
    velmora::testing::caseName);

}  // namespace
}  // namespace velmora
