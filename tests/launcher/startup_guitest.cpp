// The start-up sequence with real windows on the offscreen platform: the wait
// timer, the selection phase and the run in the status window. Launching and
// the clock are fakes; the waits are real, with short intervals.
#include "casename.h"
#include "fakes/fakeclock.h"
#include "fakes/fakelauncher.h"
#include "fakes/fakeprompts.h"
#include "fakes/fakewindowsystem.h"
#include "fakes/probestore.h"
#include "launcher/gui/launchwindow.h"
#include "launcher/gui/startupsequence.h"
#include "launcher/gui/statusview.h"
#include "launcher/gui/waittimer.h"
#include "store/memorystore.h"
#include "store/tasklayout.h"
#include "ui/pointer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace velmora {
namespace {

using testing::FakeClock;
using testing::FakeLauncher;
using testing::FakePrompts;
using testing::FakeWindowSystem;

const QChar kNewline(u'\n');

// The LaunchWindow that is on screen, or nullptr.
LaunchWindow* visibleLaunchWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<LaunchWindow*>(w); form && form->isVisible()) return form;
    }
    return nullptr;
}

int visibleWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
    return n;
}

// --- the wait timer --------------------------------------------------------

// One armed wait: how it called back, and after how long.
struct Answer {
    std::optional<bool> ended;  // none: no call back within the bound
    qint64 afterMs = 0;
    bool fromWithin = false;  // called back before arm() returned
};

Answer armAndWait(WaitTimer& wait, int ms, int boundMs = 15000) {
    Answer answer;
    QElapsedTimer clock;
    clock.start();
    bool returned = false;
    wait.arm(ms, [&](bool ended) {
        answer.ended = ended;
        answer.afterMs = clock.elapsed();
        answer.fromWithin = !returned;
    });
    returned = true;
    (void)QTest::qWaitFor([&] { return answer.ended.has_value(); }, boundMs);
    return answer;
}

// A coarse timer may end a 5 s wait up to 5 % early.
TEST(WaitTimer, ItsTimerIsAOneShotPreciseTimer) {
    WaitTimer wait;
    const auto* timer = wait.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
}

TEST(WaitTimer, CallsBackAtTheNextTurnWhenTheWaitHasAlreadyEnded) {
    WaitTimer wait;
    wait.begin();
    wait.endWait();  // a letter or Enter before the wait was armed
    const Answer answer = armAndWait(wait, 1000);
    EXPECT_EQ(answer.ended, true);
    EXPECT_FALSE(answer.fromWithin);
    EXPECT_LT(answer.afterMs, 500);
}

TEST(WaitTimer, TheTimerEndsTheWaitNoEarlierThanArmed) {
    WaitTimer wait;
    QSignalSpy ended(&wait, &WaitTimer::ended);
    wait.begin();
    const Answer answer = armAndWait(wait, 200);
    EXPECT_EQ(answer.ended, false);
    EXPECT_GE(answer.afterMs, 200);
    EXPECT_EQ(ended.count(), 1);
}

TEST(WaitTimer, EndWaitEndsTheWaitGoingOnFromTheEventLoop) {
    WaitTimer wait;
    wait.begin();
    bool calledWithinEndWait = false;
    std::optional<bool> result;
    wait.arm(30000, [&](bool ended) { result = ended; });
    QTimer::singleShot(20, &wait, [&] {
        wait.endWait();
        calledWithinEndWait = result.has_value();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 15000));
    EXPECT_EQ(result, true);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(calledWithinEndWait) << "the window that ended it may be what the call back closes";
}

// A wait until settled waits in pieces on one begun wait: a piece whose time
// is up leaves the wait going on, an end by the user ends every piece after.
TEST(WaitTimer, SaysWhetherTheWaitEndedOrOnlyItsTimeIsUp) {
    WaitTimer wait;
    wait.begin();
    EXPECT_EQ(armAndWait(wait, 20).ended, false);
    const Answer second = armAndWait(wait, 100);
    EXPECT_EQ(second.ended, false) << "the time was up, the wait goes on";
    EXPECT_GE(second.afterMs, 100) << "a second piece waits its own time";

    QTimer::singleShot(20, &wait, &WaitTimer::endWait);
    EXPECT_EQ(armAndWait(wait, 30000).ended, true);
    const Answer after = armAndWait(wait, 30000);
    EXPECT_EQ(after.ended, true);
    EXPECT_LT(after.afterMs, 5000) << "every piece after the end answers at once";

    wait.begin();
    EXPECT_EQ(armAndWait(wait, 10).ended, false) << "a new wait has not been ended";
}

// Enter between two tasks does not shorten the next task's wait.
TEST(WaitTimer, AnEndBeforeTheWaitBeganDoesNotCount) {
    WaitTimer wait;
    wait.endWait();
    wait.begin();
    const Answer answer = armAndWait(wait, 150);
    EXPECT_EQ(answer.ended, false);
    EXPECT_GE(answer.afterMs, 150);
}

TEST(WaitTimer, AWaitEndedEarlyLeavesNoTimerToEndTheNextOne) {
    WaitTimer wait;
    wait.begin();
    QTimer::singleShot(0, &wait, &WaitTimer::endWait);
    armAndWait(wait, 60);
    wait.begin();
    const Answer answer = armAndWait(wait, 300);
    EXPECT_EQ(answer.ended, false);
    EXPECT_GE(answer.afterMs, 300);
}

// A run that stops drops its wait: neither its time nor a later Enter calls
// the stopped run back.
TEST(WaitTimer, ACancelledWaitCallsNothingBack) {
    WaitTimer wait;
    wait.begin();
    bool called = false;
    wait.arm(30, [&](bool) { called = true; });
    wait.cancel();
    wait.endWait();
    QTest::qWait(100);
    EXPECT_FALSE(called);
}

// --- the sequence ----------------------------------------------------------

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        launcher.onCall = [this](const FakeLauncher::Call&) {
            LaunchWindow* form = visibleLaunchWindow();
            seen.append(form ? form->labelText() : QStringLiteral("<hidden>"));
            pointerDuringRun = mousePointer();
            windowsDuringRun = int(QApplication::topLevelWidgets().size());
        };
    }
    ~StartupTest() override { EXPECT_EQ(visibleWindows(), 0) << "every window is closed again"; }

    void add(const QString& desc, const QString& keys, const QString& wait = QStringLiteral("DW")) {
        writeTask(store, ++tasks, {desc, desc.toLower(), wait, QStringLiteral("ABCDEFG"), keys});
    }
    // Start-up mode from start to end, on the event loop.
    StartupSettings run(const StartupRequest& request) {
        StartupSequence sequence(
            store, launcher, prompts, clock,
            [this](Priority, const QString& line) { diagnostics.append(line); }, &windows);
        return runToEnd(sequence, request);
    }
    StartupSettings runToEnd(StartupSequence& sequence, const StartupRequest& request) {
        QSignalSpy finished(&sequence, &StartupSequence::finished);
        const StartupSettings settings = sequence.start(request);
        if (sequence.running()) {
            EXPECT_TRUE(finished.wait(30000)) << "start-up mode never ended";
        }
        EXPECT_FALSE(sequence.running());
        if (!finished.isEmpty()) failure = finished.first().first().toString();
        return settings;
    }
    // The selection phase on its own: the letter chosen.
    static QString select(StartupSequence& sequence, double skWait) {
        QSignalSpy chosen(&sequence, &StartupSequence::configurationChosen);
        sequence.selectConfiguration(skWait);
        if (!chosen.wait(30000)) {
            ADD_FAILURE() << "the selection never ended";
            return QStringLiteral("<none>");
        }
        return chosen.first().first().toString();
    }
    QStringList started() const {
        QStringList out;
        for (const auto& c : launcher.calls) out.append(c.command);
        return out;
    }
    // Does `act` to the visible LaunchWindow after `ms`, once the event loop runs;
    // a timer still pending when the test ends dies with it.
    void later(int ms, std::function<void(LaunchWindow&)> act) {
        QTimer::singleShot(ms, &context, [act = std::move(act)] {
            if (LaunchWindow* form = visibleLaunchWindow()) act(*form);
            else ADD_FAILURE() << "no LaunchWindow on screen";
        });
    }
    // Acts once a LaunchWindow on screen shows a text ending in `text` (and
    // `alsoWhen` holds, where given), looking every 10 ms: a slow start then
    // does not make the act come too early.
    void whenShowing(const QString& text, std::function<void(LaunchWindow&)> act,
                     std::function<bool()> alsoWhen = {}) {
        auto* poll = new QTimer(&context);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll,
                         [poll, text, act = std::move(act), alsoWhen = std::move(alsoWhen)] {
                             LaunchWindow* form = visibleLaunchWindow();
                             if (!form || !form->labelText().endsWith(text)) return;
                             if (alsoWhen && !alsoWhen()) return;
                             poll->stop();
                             act(*form);
                         });
        poll->start();
    }

    MemoryStore store;
    FakeLauncher launcher;
    FakePrompts prompts;
    FakeClock clock;
    FakeWindowSystem windows;
    int tokensForgottenAtLaunch = -1;
    QStringList seen;  // LaunchWindow's text at each start, "<hidden>" when not on screen
    std::optional<MousePointer> pointerDuringRun;
    int windowsDuringRun = -1;  // top-level widgets, shown or not
    QStringList diagnostics;
    QString failure;  // what the run's finished() said
    int tasks = 0;
    QObject context;
};

TEST_F(StartupTest, SelectionTimesOutAfterItsIntervalWithNoChoice) {
    StartupSequence sequence(store, launcher, prompts, clock, {}, &windows);
    QString shown;
    later(50, [&](LaunchWindow& form) { shown = form.labelText(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(select(sequence, 0.4), QString());
    EXPECT_GE(elapsed.elapsed(), 400);
    EXPECT_EQ(shown, kNewline + QStringLiteral("Select launch configuration ..."));
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(store.contains(kApp, kWindow, kLocation2)) << "unloading saved the placement";
}

TEST_F(StartupTest, ALetterEndsTheSelectionAtOnce) {
    StartupSequence sequence(store, launcher, prompts, clock, {}, &windows);
    later(50, [](LaunchWindow& form) { QTest::keyClick(&form, Qt::Key_B, Qt::ShiftModifier); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(select(sequence, 30), QStringLiteral("b"));
    EXPECT_LT(elapsed.elapsed(), 10000);
}

TEST_F(StartupTest, EnterEndsTheSelectionWithNoChoice) {
    StartupSequence sequence(store, launcher, prompts, clock, {}, &windows);
    later(50, [](LaunchWindow& form) { QTest::keyClick(&form, Qt::Key_5); });
    later(80, [](LaunchWindow& form) { QTest::keyClick(&form, Qt::Key_Return); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(select(sequence, 30), QString());
    EXPECT_LT(elapsed.elapsed(), 10000);
}

TEST_F(StartupTest, TheSelectionHoldsTheKeyboardForTheWaitOnly) {
    StartupSequence sequence(store, launcher, prompts, clock, {}, &windows);
    bool heldDuringWait = false;
    later(50, [&](LaunchWindow& form) {
        heldDuringWait = windows.grabbed && form.holdsKeyboard();
        QTest::keyClick(&form, Qt::Key_C);
    });
    EXPECT_EQ(select(sequence, 30), QStringLiteral("c"));
    EXPECT_TRUE(heldDuringWait);
    EXPECT_EQ(windows.activations, 1);
    EXPECT_FALSE(windows.grabbed) << "given back when the wait ended";
}

TEST_F(StartupTest, TheCloseButtonEndsTheSelectionWithNoChoice) {
    store.write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
    add(QStringLiteral("Mail"), QStringLiteral("b"));
    add(QStringLiteral("Game"), QStringLiteral("a"));
    later(50, [](LaunchWindow& form) { form.close(); });
    QElapsedTimer elapsed;
    elapsed.start();
    run({.run = true, .selectionSeconds = 30});
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_EQ(started(), QStringList{QStringLiteral("mail")}) << "the default key applies, as after Enter";
}

TEST_F(StartupTest, NoTaskInheritsTheSessionsActivationToken) {
    add(QStringLiteral("Mail"), QStringLiteral("*"));
    launcher.onCall = [this](const FakeLauncher::Call&) {
        tokensForgottenAtLaunch = windows.tokensForgotten;
    };
    run({.run = true});
    EXPECT_EQ(tokensForgottenAtLaunch, 1);
}

TEST_F(StartupTest, DefaultKeyAppliesWithoutSelection) {
    store.write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
    add(QStringLiteral("Mail"), QStringLiteral("ab"));
    add(QStringLiteral("Game"), QStringLiteral("a"));
    add(QStringLiteral("Clock"), QStringLiteral("*"));
    run({.run = true});
    EXPECT_EQ(started(), (QStringList{QStringLiteral("mail"), QStringLiteral("clock")}));
    const QString header = QStringLiteral("Launching Configuration 'B'") + kNewline;
    EXPECT_EQ(seen, (QStringList{header + QStringLiteral("Mail") + kNewline,
                                 header + QStringLiteral("Clock") + kNewline}));
    EXPECT_EQ(prompts.beeps, 0) << "no selection phase";
    EXPECT_EQ(pointerDuringRun, MousePointer::Busy);
    EXPECT_EQ(mousePointer(), MousePointer::Default);
    EXPECT_TRUE(store.contains(kApp, kWindow, kLocation2));
    EXPECT_EQ(store.read(kApp, kSequence, kDefaultKey), QStringLiteral("b"))
        << "start-up mode writes no default key";
}

TEST_F(StartupTest, NoDefaultKeyLetsEveryTaskPass) {
    add(QStringLiteral("Mail"), QStringLiteral("ab"));
    add(QStringLiteral("Nothing"), QString());
    run({.run = true});
    EXPECT_EQ(started(), (QStringList{QStringLiteral("mail"), QStringLiteral("nothing")}));
    EXPECT_EQ(seen.value(0),
              QStringLiteral("Launching Startup tasks:") + kNewline + QStringLiteral("Mail") + kNewline);
}

TEST_F(StartupTest, AChosenLetterOverridesTheDefaultKey) {
    store.write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
    add(QStringLiteral("Mail"), QStringLiteral("b"));
    add(QStringLiteral("Game"), QStringLiteral("a"));
    later(50, [](LaunchWindow& form) { QTest::keyClick(&form, 'a'); });
    run({.run = true, .selectionSeconds = 30});
    EXPECT_EQ(started(), QStringList{QStringLiteral("game")});
    EXPECT_EQ(seen.value(0),
              QStringLiteral("Launching Configuration 'A'") + kNewline + QStringLiteral("Game") + kNewline);
    EXPECT_EQ(prompts.beeps, 1);
}

TEST_F(StartupTest, NoDispKeepsTheStatusWindowHidden) {
    add(QStringLiteral("Mail"), QStringLiteral("*"));
    run({.run = true, .statusHidden = true});
    EXPECT_EQ(seen, QStringList{QStringLiteral("<hidden>")});
    EXPECT_EQ(windowsDuringRun, 0) << "a status window that is never shown is never created";
    EXPECT_EQ(pointerDuringRun, MousePointer::Default) << "no busy pointer without a window";
    EXPECT_FALSE(store.contains(kApp, kWindow, kLocation2));
}

TEST_F(StartupTest, NoDispStillShowsTheSelectionWindow) {
    add(QStringLiteral("Mail"), QStringLiteral("*"));
    bool selectionShown = false;
    later(30, [&](LaunchWindow& form) {
        selectionShown = true;
        QTest::keyClick(&form, Qt::Key_Return);
    });
    run({.run = true, .statusHidden = true, .selectionSeconds = 5});
    EXPECT_TRUE(selectionShown);
    EXPECT_EQ(seen, QStringList{QStringLiteral("<hidden>")});
}

// What the user does in the status window to end a seconds-wait.
struct WaitEnding {
    const char* name;
    void (*act)(LaunchWindow&);
    friend void PrintTo(const WaitEnding& e, std::ostream* os) { *os << e.name; }
};

class SecondsWaitTest : public StartupTest, public ::testing::WithParamInterface<WaitEnding> {};

TEST_P(SecondsWaitTest, TheStatusWindowEndsASecondsWait) {
    add(QStringLiteral("Slow"), QStringLiteral("*"), QStringLiteral("30"));
    add(QStringLiteral("Next"), QStringLiteral("*"));
    bool sawTheWait = false;
    whenShowing(QStringLiteral("Waiting for 30 seconds ..."), [&](LaunchWindow& form) {
        sawTheWait = true;
        GetParam().act(form);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    run({.run = true});
    EXPECT_TRUE(sawTheWait);
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_EQ(started(), (QStringList{QStringLiteral("slow"), QStringLiteral("next")}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SecondsWaitTest,
    ::testing::Values(WaitEnding{"enter", [](LaunchWindow& form) { QTest::keyClick(&form, Qt::Key_Return); }},
                      WaitEnding{"close_button", [](LaunchWindow& form) { form.close(); }}),
    velmora::testing::caseName);

// Enter in the status window during each kind of wait: a seconds-wait and a
// wait until settled end at once; a wait until the program has ended goes
// on until it has.
struct EnterCase {
    const char* name;
    const char* wait;
    const char* line;
    bool endsEarly;
    const char* diagnostic;  // the first task's line
    friend void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }
};

class EnterDuringWaitTest : public StartupTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterDuringWaitTest, EnterEndsWhatMayBeEndedEarly) {
    const EnterCase& c = GetParam();
    add(QStringLiteral("Slow"), QStringLiteral("*"), QString::fromLatin1(c.wait));
    add(QStringLiteral("Next"), QStringLiteral("*"));
    // A program waited for ends 1.5 s after Enter.
    launcher.holdWatched = true;
    QElapsedTimer sinceEnter;
    qint64 nextAfterMs = -1;
    launcher.onCall = [&](const FakeLauncher::Call& call) {
        if (call.command == QStringLiteral("next")) nextAfterMs = sinceEnter.elapsed();
    };
    whenShowing(QString::fromLatin1(c.line), [&](LaunchWindow& form) {
        sinceEnter.start();
        QTest::keyClick(&form, Qt::Key_Return);
        QTimer::singleShot(1500, &context, [&] { launcher.endHeld(); });
    });
    run({.run = true});
    EXPECT_EQ(started(), (QStringList{QStringLiteral("slow"), QStringLiteral("next")}));
    ASSERT_GE(nextAfterMs, 0);
    if (c.endsEarly) {
        EXPECT_LT(nextAfterMs, 1000);
    } else {
        EXPECT_GE(nextAfterMs, 1500) << "Enter does not end a wait until the program has ended";
    }
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("velmora: task 1 \"Slow\": ") +
                                     QString::fromLatin1(c.diagnostic)))
        << diagnostics.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, EnterDuringWaitTest,
    ::testing::Values(EnterCase{"seconds", "30", "Waiting for 30 seconds ...", true, "started"},
                      EnterCase{"until_settled", "30S", "Waiting until settled, at most 30 seconds ...", true,
                                "the wait until settled was ended early"},
                      EnterCase{"until_finished", "0", "Waiting for completion ...", false,
                                "started and finished"}),
    velmora::testing::caseName);

// The session ending at logon quits the application: the run stops where it
// is, the status window goes with its place saved, and start-up mode is over.
TEST_F(StartupTest, TheApplicationQuittingDuringAWaitEndsTheRunCleanly) {
    add(QStringLiteral("Slow"), QStringLiteral("*"), QStringLiteral("30"));
    add(QStringLiteral("Next"), QStringLiteral("*"));
    StartupSequence sequence(
        store, launcher, prompts, clock, [this](Priority, const QString& line) { diagnostics.append(line); },
        &windows);
    QSignalSpy finished(&sequence, &StartupSequence::finished);
    // As the session's end does; quit() would first ask the windows to close,
    // which the status window answers as its close button. The wait's line is
    // shown a turn of the event loop before its program starts, so the quit
    // waits for the start too.
    whenShowing(
        QStringLiteral("Waiting for 30 seconds ..."), [](LaunchWindow&) { QCoreApplication::exit(0); },
        [this] { return !launcher.calls.empty(); });
    QTimer::singleShot(20000, &context, [] { QCoreApplication::exit(1); });  // should the quit not come
    sequence.start({.run = true});
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(sequence.running());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toString(), QString());
    EXPECT_EQ(started(), QStringList{QStringLiteral("slow")});
    EXPECT_EQ(mousePointer(), MousePointer::Default);
    EXPECT_EQ(visibleLaunchWindow(), nullptr);
    EXPECT_TRUE(store.contains(kApp, kWindow, kLocation2)) << "unloaded, not dropped";
}

TEST_F(StartupTest, TheApplicationQuittingDuringTheSelectionStartsNothing) {
    add(QStringLiteral("Mail"), QStringLiteral("*"));
    StartupSequence sequence(store, launcher, prompts, clock, {}, &windows);
    QSignalSpy finished(&sequence, &StartupSequence::finished);
    later(50, [](LaunchWindow&) { QCoreApplication::exit(0); });
    QTimer::singleShot(20000, &context, [] { QCoreApplication::exit(1); });
    sequence.start({.run = true, .selectionSeconds = 30});
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(sequence.running());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(windows.grabbed) << "the keyboard is given back";
    EXPECT_EQ(visibleLaunchWindow(), nullptr);
}

TEST_F(StartupTest, LettersDuringTheRunChangeNothing) {
    store.write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
    add(QStringLiteral("Wait"), QStringLiteral("b"), QStringLiteral("0.3"));
    add(QStringLiteral("Mail"), QStringLiteral("b"));
    add(QStringLiteral("Game"), QStringLiteral("a"));
    later(50, [](LaunchWindow& form) { QTest::keyClick(&form, 'a'); });
    QElapsedTimer elapsed;
    elapsed.start();
    run({.run = true});
    EXPECT_EQ(started(), (QStringList{QStringLiteral("wait"), QStringLiteral("mail")}))
        << "the configuration stays 'b'";
    EXPECT_GE(elapsed.elapsed(), 300) << "the letter did not end the wait";
}

TEST_F(StartupTest, WithoutRunNothingIsShownOrStarted) {
    store.write(kApp, kSequence, kDefaultKey, QStringLiteral("c"));
    store.write(kApp, kSequence, kInstalled, QStringLiteral("yes"));
    add(QStringLiteral("Mail"), QStringLiteral("*"));
    const StartupSettings s = run({.selectionSeconds = 10});
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(prompts.beeps, 0);
    EXPECT_TRUE(s.installed);
    EXPECT_EQ(s.defaultKey, QStringLiteral("c"));
    EXPECT_EQ(visibleWindows(), 0);
}

struct InstalledCase {
    const char* name;
    const char* stored;  // nullptr: no value
    StartupRequest request;
    bool installed;
    bool kept;
    friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }
};

class InstalledTest : public StartupTest, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledTest, InstalledReadsYesInAnyCaseAndReinstallForgetsIt) {
    const InstalledCase& c = GetParam();
    if (c.stored) store.write(kApp, kSequence, kInstalled, QString::fromUtf8(c.stored));
    const StartupSettings s = run(c.request);
    EXPECT_EQ(s.installed, c.installed);
    EXPECT_EQ(store.contains(kApp, kSequence, kInstalled), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Values, InstalledTest,
    ::testing::Values(
        InstalledCase{"yes", "yes", {}, true, true}, InstalledCase{"mixed_case", "YeS", {}, true, true},
        InstalledCase{"other_text", "no", {}, false, true},
        InstalledCase{"missing", nullptr, {}, false, false},
        InstalledCase{"reinstall", "yes", {.forgetInstalled = true}, false, false},
        InstalledCase{"reinstall_nothing_stored", nullptr, {.forgetInstalled = true}, false, false},
        InstalledCase{
            "reinstall_in_start_up_mode", "yes", {.run = true, .forgetInstalled = true}, false, false}),
    velmora::testing::caseName);

// Neither forgetting "Installed" nor saving the status window's position is
// worth a logon: the user's programs still start, and the trouble is one line.
TEST_F(StartupTest, AStoreThatRefusesWritesIsReportedAndTheListStillRuns) {
    testing::ProbeStore probe;
    writeTask(probe.inner, 1,
              {QStringLiteral("Clock"), QStringLiteral("clock"), QStringLiteral("DW"),
               QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    probe.inner.write(kApp, kSequence, kInstalled, QStringLiteral("yes"));
    probe.failWrites = true;
    StartupSequence sequence(probe, launcher, prompts, clock,
                             [this](Priority, const QString& line) { diagnostics.append(line); });
    EXPECT_NO_THROW(runToEnd(sequence, {.run = true, .forgetInstalled = true}));
    EXPECT_EQ(started(), QStringList{QStringLiteral("clock")});
    const std::string all = diagnostics.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(diagnostics.filter(QStringLiteral("velmora: task 1 \"Clock\": started")).size(), 1) << all;
    const QStringList troubles =
        diagnostics.filter(QRegularExpression(QStringLiteral("^velmora: (?!task )")));
    ASSERT_EQ(troubles.filter(QStringLiteral("\"Installed\" was not removed")).size(), 1) << all;
    EXPECT_EQ(troubles.filter(probe.writeError).size(), troubles.size())
        << "every trouble names the store's reason: " << all;
}

// --- the status view -------------------------------------------------------

TEST(StatusView, ShowsTextInKeyFormAndTheCaptionOnItsWindow) {
    MemoryStore store;
    LaunchWindow form(store);
    QWidget main;
    StatusView view(form, &main);
    view.setStatusText(QStringLiteral("a") + kNewline + QStringLiteral("b"));
    EXPECT_EQ(form.labelText(), QStringLiteral("a") + kNewline + QStringLiteral("b"));
    EXPECT_EQ(form.label()->text(), QStringLiteral("a\nb"));
    view.setCaption(QStringLiteral("Velmora: Launching Mail"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Velmora: Launching Mail"));
    view.setBusyPointer(true);
    EXPECT_EQ(mousePointer(), MousePointer::Busy);
    view.setBusyPointer(false);
    EXPECT_EQ(mousePointer(), MousePointer::Default);

    StatusView captionless(form);
    captionless.setCaption(QStringLiteral("nowhere"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora"));
}

}  // namespace
}  // namespace velmora
