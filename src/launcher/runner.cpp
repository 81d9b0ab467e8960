#include "launcher/runner.h"

#include "launcher/taskdecision.h"
#include "store/tasklayout.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {
const QChar kNewline(u'\n');
const QString kCaption = QStringLiteral("Velmora");

// A launcher's reason may quote the command, which can be long.
QString reasonOf(const LaunchResult& result) { return shownInDiagnostics(result.error, kShownCommandLength); }
}  // namespace

QString launchHeader(const QString& launchKey) {
    if (launchKey.isEmpty()) return QStringLiteral("Launching Startup tasks:") + kNewline;
    return QStringLiteral("Launching Configuration '") + launchKey.toUpper() + QLatin1Char('\'') + kNewline;
}

TaskRunner::TaskRunner(SettingsStore& store, ProcessLauncher& launcher, RunnerView& view, SecondsWait& wait,
                       const Clock& clock, Diagnostics diagnostics, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_launcher(launcher),
      m_view(view),
      m_wait(wait),
      m_ownSettle(std::make_unique<KernelSettle>()),
      m_settle(*m_ownSettle),
      m_clock(clock),
      m_diag(std::move(diagnostics)) {
    connectSteps();
}

TaskRunner::TaskRunner(SettingsStore& store, ProcessLauncher& launcher, RunnerView& view, SecondsWait& wait,
                       SettleDetector& settle, const Clock& clock, Diagnostics diagnostics, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_launcher(launcher),
      m_view(view),
      m_wait(wait),
      m_settle(settle),
      m_clock(clock),
      m_diag(std::move(diagnostics)) {
    connectSteps();
}

TaskRunner::~TaskRunner() { end(QString(), false); }

void TaskRunner::connectSteps() {
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &TaskRunner::runStep);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TaskRunner::stop);
}

void TaskRunner::start(RunPurpose purpose, const QString& launchKey) {
    if (m_running) return;
    m_running = true;
    ++m_run;
    m_purpose = purpose;
    m_launchKey = launchKey;
    m_n = 0;
    m_view.setBusyPointer(true);
    m_header = purpose == RunPurpose::Test ? QStringLiteral("Testing launch list ...") + kNewline
                                           : launchHeader(launchKey);
    // Shown before the store is read, so that a long first read or an empty
    // list still leaves the window saying what it is for.
    m_view.setStatusText(m_header);
    m_today = m_clock.today();
    schedule(&TaskRunner::walk);
}

void TaskRunner::stop() { end(QString(), true); }

void TaskRunner::end(const QString& failure, bool announce) {
    if (!m_running) return;
    m_running = false;
    // Whatever is still due belongs to the run that ends here.
    ++m_run;
    m_step.stop();
    m_next = nullptr;
    m_wait.cancel();
    m_view.setCaption(kCaption);
    m_view.setBusyPointer(false);
    if (announce) emit finished(failure);
}

void TaskRunner::schedule(Step step) {
    m_next = step;
    m_step.start();
}

std::function<void()> TaskRunner::inThisRun(Step step) {
    return [this, step, run = m_run] {
        if (m_running && run == m_run) schedule(step);
    };
}

void TaskRunner::runStep() {
    const Step step = std::exchange(m_next, nullptr);
    if (!m_running || !step) return;
    try {
        (this->*step)();
    } catch (const StoreError& e) {
        end(e.text(), true);
    }
}

void TaskRunner::report(Priority priority, const QString& what) const {
    if (m_diag)
        m_diag(priority, QStringLiteral("velmora: task %1 \"%2\": %3")
                             .arg(m_n)
                             .arg(shownInDiagnostics(m_desc, kShownDescriptionLength), what));
}

void TaskRunner::startWithFallback() {
    const LaunchResult direct = m_launcher.startDetached(m_app);
    if (direct.ok) {
        report(Priority::Info, QStringLiteral("started"));
        return;
    }
    if (direct.desktopEntry) {
        // Opening it as a document would refuse it again for the same reason.
        report(Priority::Notice, QStringLiteral("not started: %1").arg(reasonOf(direct)));
        return;
    }
    const LaunchResult doc = m_launcher.openDocument(m_app);
    if (doc.ok) {
        report(Priority::Info, QStringLiteral("opened as a document (%1)").arg(reasonOf(direct)));
    } else {
        report(Priority::Error,
               QStringLiteral("could not be started: %1; not opened as a document either: %2")
                   .arg(reasonOf(direct), reasonOf(doc)));
    }
}

void TaskRunner::walk() {
    // Tasks that do not run take no turn of the event loop: a long list of
    // them costs a logon nothing but the reads.
    while (m_n < kMaxTasks) {
        ++m_n;
        const TaskRecord head =
            readTaskFields(m_store, m_n, {TaskField::Desc, TaskField::Keys, TaskField::Opt});
        m_desc = head.desc;
        if (m_desc.isEmpty()) break;
        // Before the stamp: a value the runner does not act on is not
        // rewritten either.
        if (const QString tooLarge =
                oversizedValueText(head, {TaskField::Desc, TaskField::Keys, TaskField::Opt});
            !tooLarge.isEmpty()) {
            report(Priority::Error, QStringLiteral("not started: ") + tooLarge);
            continue;
        }
        const TaskDecision decision = decideTask(head.keys, head.opt, m_launchKey, m_today);
        // A store opened only for reading was reported once when it was
        // opened; a line per once-only task would say nothing new.
        if (decision.newOpt && m_store.writable()) {
            // Stamped on every pass, launched or not: a once-only task that
            // this configuration excluded counts as done for today as well.
            try {
                writeTaskField(m_store, m_n, TaskField::Opt, *decision.newOpt);
            } catch (const StoreError& e) {
                // The rest of the list matters more at logon than the stamp:
                // say so and go on; the task may then run again today.
                report(Priority::Warning, QStringLiteral("could not record today's run: %1").arg(e.text()));
            }
        }
        if (!decision.runs) {
            report(Priority::Notice,
                   QStringLiteral("skipped: ") + skipReasonText(decision.reason, m_launchKey, m_today));
            continue;
        }

        m_view.setCaption(QStringLiteral("Velmora: Launching ") + m_desc);
        m_taskLines = m_header + m_desc + kNewline;
        m_view.setStatusText(m_taskLines);
        schedule(&TaskRunner::startTask);
        return;
    }
    end(QString(), true);
}

void TaskRunner::startTask() {
    const TaskRecord tail = readTaskFields(m_store, m_n, {TaskField::Wait, TaskField::App});
    if (const QString tooLarge = oversizedValueText(tail, {TaskField::Wait, TaskField::App});
        !tooLarge.isEmpty()) {
        report(Priority::Error, QStringLiteral("not started: ") + tooLarge);
        walk();
        return;
    }
    const TaskWait wait = taskWait(tail.wait);
    m_app = tail.app;
    m_seconds = wait.seconds;

    switch (wait.kind) {
    case WaitKind::DontWait:
        startWithFallback();
        walk();
        return;
    case WaitKind::UntilFinished:
        m_view.setStatusText(m_taskLines + QStringLiteral("Waiting for completion ..."));
        schedule(&TaskRunner::startWatched);
        return;
    case WaitKind::UntilSettled:
        // Begun before its line is shown, as a seconds-wait is.
        m_wait.begin();
        m_view.setStatusText(
            m_taskLines + QStringLiteral("Waiting until settled, at most ") + secondsText(wait.seconds) +
            (wait.seconds == 1 ? QStringLiteral(" second ...") : QStringLiteral(" seconds ...")));
        schedule(&TaskRunner::startThenWaitUntilSettled);
        return;
    case WaitKind::Seconds:
        // Begun before its line is shown: Enter counts from the moment
        // the user can read what it ends. The seconds count from the start.
        m_wait.begin();
        m_view.setStatusText(m_taskLines + QStringLiteral("Waiting for ") + secondsText(wait.seconds) +
                             QStringLiteral(" seconds ..."));
        schedule(&TaskRunner::startThenWaitSeconds);
        return;
    }
}

void TaskRunner::startWatched() {
    const LaunchResult r = m_launcher.startWatched(m_app, this, inThisRun(&TaskRunner::watchedEnded));
    if (r.ok) return;  // on when the program has ended
    report(Priority::Error, QStringLiteral("could not be started: %1").arg(reasonOf(r)));
    walk();
}

void TaskRunner::watchedEnded() {
    report(Priority::Info, QStringLiteral("started and finished"));
    walk();
}

void TaskRunner::startThenWaitSeconds() {
    startWithFallback();
    const std::function<void()> next = inThisRun(&TaskRunner::walk);
    m_wait.arm(timerMilliseconds(m_seconds), [next](bool) { next(); });
}

void TaskRunner::startThenWaitUntilSettled() {
    startWithFallback();
    // Judged from the start on: the program's own first work is what the
    // next one must not fight with.
    m_settle.restart();
    settleLook();
}

void TaskRunner::settleLook() {
    const qint64 left = qint64(timerMilliseconds(m_seconds)) - m_settle.elapsedMs();
    if (left <= 0) {
        report(Priority::Info,
               QStringLiteral("the machine did not settle within %1 seconds").arg(secondsText(m_seconds)));
        walk();
        return;
    }
    m_wait.arm(int(std::min<qint64>(std::max(1, m_settle.windowMs()), left)),
               [this, run = m_run](bool ended) {
                   if (!m_running || run != m_run) return;
                   m_endedEarly = ended;
                   schedule(&TaskRunner::afterSettleWindow);
               });
}

void TaskRunner::afterSettleWindow() {
    if (m_endedEarly) {
        report(Priority::Info, QStringLiteral("the wait until settled was ended early"));
        walk();
        return;
    }
    if (m_settle.settled()) {
        report(Priority::Info, QStringLiteral("the machine settled after %1 seconds")
                                   .arg(QString::number(double(m_settle.elapsedMs()) / 1000.0, 'f', 1)));
        walk();
        return;
    }
    settleLook();
}

}  // namespace velmora
