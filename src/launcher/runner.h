#pragma once
// TaskRunner walks the launch list from task 1 for one launch configuration,
// decides for each task whether it runs now (configuration, weekday,
// once-only), starts it and waits as its "Wait" value says. It walks in
// steps on the thread's event loop: every wait is a timer or a signal, and
// between a new status text and the start it announces the loop turns once,
// so that windows are drawn and keys answered all through a run. Window-free:
// it composes the status text itself and hands it whole to a RunnerView, its
// seconds-waits go through a SecondsWait, and its waits until settled ask a
// SettleDetector once a window while they wait on the same SecondsWait.

#include "base/clock.h"
#include "launcher/diagnostics.h"
#include "launcher/settle.h"
#include "process/launching.h"
#include "store/settingsstore.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

// What the runner shows; the status window and the main window implement it.
class RunnerView {
public:
    virtual ~RunnerView() = default;
    // The whole status text, one line a piece; it replaces
    // whatever was shown before.
    virtual void setStatusText(const QString& text) = 0;
    virtual void setCaption(const QString& caption) = 0;
    // true: the busy pointer (hourglass); false: the default pointer.
    virtual void setBusyPointer(bool busy) = 0;
};

// The wait after a task whose "Wait" is a number of seconds, or until
// settled. It ends when its time is up, or earlier when the user ends it
// (Enter or the close button of the status window). An end from before
// begin() does not count.
class SecondsWait {
public:
    // true: the wait begun has been ended (by the user); false: only the
    // time armed is up, and the same wait may be armed again.
    using Done = std::function<void(bool ended)>;

    virtual ~SecondsWait() = default;
    // A wait begins: from now on the user may end it, also before its time
    // is counted. A call back still due is dropped.
    virtual void begin() = 0;
    // Calls `done` once: `ms` milliseconds from now (as timerMilliseconds()
    // gives them) with false, or as soon as the wait begun has been ended
    // with true (at the next turn of the event loop when it already was).
    // Arming again replaces a call back still due.
    virtual void arm(int ms, Done done) = 0;
    // Drops a call back still due; nothing is called any more.
    virtual void cancel() = 0;
};

// What a run is for; it names the run in the first status line.
enum class RunPurpose {
    StartUp,  // start-up mode: launchHeader() of the configuration
    Test,     // the main window's test run: "Testing launch list ..."
};

// The first status line of a start-up run, ending in a line feed:
// "Launching Startup tasks:" with no active configuration, else "Launching
// Configuration 'B'" for the letter b.
QString launchHeader(const QString& launchKey);

class TaskRunner : public QObject {
    Q_OBJECT
public:
    // Judges a wait until settled by this machine's kernel (KernelSettle).
    TaskRunner(SettingsStore& store, ProcessLauncher& launcher, RunnerView& view, SecondsWait& wait,
               const Clock& clock, Diagnostics diagnostics = {}, QObject* parent = nullptr);
    TaskRunner(SettingsStore& store, ProcessLauncher& launcher, RunnerView& view, SecondsWait& wait,
               SettleDetector& settle, const Clock& clock, Diagnostics diagnostics = {},
               QObject* parent = nullptr);
    // A run still going on is stopped, its caption and pointer restored,
    // without finished().
    ~TaskRunner() override;

    // Begins the run of the list for configuration `launchKey`; "" lets
    // every task pass the key test. The busy pointer and the run's header
    // are shown before this returns; the list is read from the next turn of
    // the event loop on. The status shows the header, the task being started
    // and the line of its wait. Once-only tasks are stamped only in a store
    // that is writable(); one opened for reading runs them as its stamps
    // stand. A task with a value longer than kLongestTaskValue is neither
    // started nor stamped, and says so in an error line. A StoreError ends
    // the run. Does nothing while a run is going on.
    void start(RunPurpose purpose, const QString& launchKey);
    bool running() const { return m_running; }

public slots:
    // Ends the run going on at once: no further task is started, a wait
    // going on is dropped (a program being waited for runs on), and
    // finished() follows. The application quitting does the same.
    void stop();

signals:
    // The run is over: the caption reads "Velmora" again and the pointer is
    // the default one. `failure` is the text of the StoreError that ended it
    // early, empty otherwise. Always from the event loop, never from start().
    void finished(const QString& failure);

private:
    using Step = void (TaskRunner::*)();

    // Runs `step` at the next turn of the event loop.
    void schedule(Step step);
    void runStep();
    // The step timer and the end of the run when the application quits.
    void connectSteps();
    // Walks on from the task after the current one up to the next task that
    // runs, whose line it shows; finishes the run at the end of the list.
    void walk();
    // Reads what the current task starts and how it waits, and starts it.
    void startTask();
    void startWatched();
    void watchedEnded();
    void startThenWaitSeconds();
    void startThenWaitUntilSettled();
    // One look at the machine's load once a window has passed, until it has
    // settled, the cap is reached or the user ends the wait.
    void settleLook();
    void afterSettleWindow();
    void end(const QString& failure, bool announce);
    // A call back for the run going on: one from an earlier run does nothing.
    std::function<void()> inThisRun(Step step);

    void startWithFallback();
    void report(Priority priority, const QString& what) const;

    SettingsStore& m_store;
    ProcessLauncher& m_launcher;
    RunnerView& m_view;
    SecondsWait& m_wait;
    // Only when none was given.
    std::unique_ptr<KernelSettle> m_ownSettle;
    SettleDetector& m_settle;
    const Clock& m_clock;
    Diagnostics m_diag;

    QTimer m_step;
    Step m_next = nullptr;
    bool m_running = false;
    std::uint64_t m_run = 0;  // counts runs, so that late call backs can be told apart
    RunPurpose m_purpose = RunPurpose::StartUp;
    QString m_launchKey;
    QString m_header;
    QDate m_today;
    // The task at hand.
    int m_n = 0;
    QString m_desc;
    QString m_taskLines;
    QString m_app;
    double m_seconds = 0;
    bool m_endedEarly = false;
};

}  // namespace velmora
