#include "launcher/gui/startupsequence.h"

#include "launcher/gui/launchwindow.h"
#include "launcher/gui/statusview.h"
#include "launcher/gui/waittimer.h"
#include "launcher/hiddenstatus.h"
#include "launcher/runner.h"
#include "launcher/taskdecision.h"
#include "store/tasklayout.h"

#include <QCoreApplication>

#include <utility>

namespace velmora {

StartupSequence::StartupSequence(SettingsStore& store, ProcessLauncher& launcher, Prompts& prompts,
                                 const Clock& clock, Diagnostics diagnostics, WindowSystem* windowSystem,
                                 QObject* parent)
    : QObject(parent),
      m_store(store),
      m_launcher(launcher),
      m_prompts(prompts),
      m_clock(clock),
      m_diag(std::move(diagnostics)),
      m_windowSystem(windowSystem) {
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &StartupSequence::stop);
}

StartupSequence::~StartupSequence() = default;

WindowSystem& StartupSequence::windowSystem() {
    if (!m_windowSystem) {
        m_ownWindowSystem = createWindowSystem();
        m_windowSystem = m_ownWindowSystem.get();
    }
    return *m_windowSystem;
}

void StartupSequence::warn(const QString& line) const {
    if (m_diag) m_diag(Priority::Warning, line);
}

void StartupSequence::unload(LaunchWindow& form) {
    try {
        form.unload();
    } catch (const StoreError& e) {
        // Only the window's position is lost; the launch goes on.
        warn(QStringLiteral("velmora: the window position was not saved: %1").arg(e.text()));
    }
}

StartupSettings StartupSequence::start(const StartupRequest& request) {
    if (request.forgetInstalled) {
        try {
            m_store.remove(kApp, kSequence, kInstalled);
        } catch (const StoreError& e) {
            warn(QStringLiteral("velmora: \"Installed\" was not removed: %1").arg(e.text()));
        }
    }
    StartupSettings settings;
    settings.installed = m_store.read(kApp, kSequence, kInstalled).toUpper() == QLatin1String("YES");
    settings.defaultKey = m_store.read(kApp, kSequence, kDefaultKey);
    if (!request.run || m_running) return settings;

    m_running = true;
    m_hidden = request.statusHidden;
    m_defaultKey = settings.defaultKey;
    if (request.selectionSeconds > 0) selectConfiguration(request.selectionSeconds);
    else launch(m_defaultKey, m_hidden);
    return settings;
}

void StartupSequence::selectConfiguration(double skWait) {
    if (m_selecting) return;
    m_selecting = true;
    m_letter.clear();
    m_selectionWait.reset();
    m_selection = std::make_unique<LaunchWindow>(m_store, windowSystem());
    m_selectionWait = std::make_unique<WaitTimer>();
    WaitTimer* const wait = m_selectionWait.get();
    connect(m_selection.get(), &LaunchWindow::letterChosen, wait, [this, wait](const QString& chosen) {
        // The first letter counts; one more before the wait has answered
        // changes nothing.
        if (wait->hasEnded()) return;
        m_letter = chosen;
        wait->endWait();
    });
    connect(m_selection.get(), &LaunchWindow::waitEndRequested, wait, &WaitTimer::endWait);
    m_selection->setLabelText(QStringLiteral("\nSelect launch configuration ..."));
    // At logon other programs map windows at the same moment, and the window
    // manager focuses the newest: the letter must reach this window all the same.
    m_selection->showTakingKeyboard();
    m_prompts.beep();

    wait->begin();
    wait->arm(timerMilliseconds(skWait), [this](bool) { selectionEnded(); });
}

void StartupSequence::selectionEnded() {
    // Kept until the sequence goes: this is called from the wait's own timer.
    m_selecting = false;
    m_selection->releaseKeyboard();
    unload(*m_selection);
    const QString letter = m_letter;
    emit configurationChosen(letter);
    if (!m_running) return;
    launch(letter.isEmpty() ? m_defaultKey : letter, m_hidden);
}

void StartupSequence::launch(const QString& launchKey, bool hidden) {
    // The session's activation token was meant for this program's window;
    // a task inheriting it would be activated with a used one.
    windowSystem().forgetActivationTokens();
    m_wait = std::make_unique<WaitTimer>();
    if (hidden) {
        // A status window that is never shown is never created: with no
        // selection phase either, the run needs no window toolkit at all.
        m_view = std::make_unique<HiddenStatus>();
    } else {
        m_status = std::make_unique<LaunchWindow>(m_store, windowSystem());
        // Enter and the close button end a seconds-wait; letters do nothing now.
        connect(m_status.get(), &LaunchWindow::waitEndRequested, m_wait.get(), &WaitTimer::endWait);
        m_status->show();
        m_view = std::make_unique<StatusView>(*m_status);
    }
    m_runner = std::make_unique<TaskRunner>(m_store, m_launcher, *m_view, *m_wait, m_clock, m_diag);
    connect(m_runner.get(), &TaskRunner::finished, this, &StartupSequence::runEnded);
    m_runner->start(RunPurpose::StartUp, launchKey);
}

void StartupSequence::runEnded(const QString& failure) {
    if (m_status) {
        // A failed run closes the window unsaved.
        if (failure.isEmpty()) unload(*m_status);
        else m_status->hide();
    }
    m_running = false;
    emit finished(failure);
}

void StartupSequence::stop() {
    const bool wasRunning = std::exchange(m_running, false);
    if (m_selecting) {
        // The selection phase ends with no letter, and nothing follows it.
        m_selecting = false;
        m_selectionWait->cancel();
        m_selection->releaseKeyboard();
        unload(*m_selection);
        emit configurationChosen(QString());
    }
    if (m_runner && m_runner->running()) {
        m_runner->stop();  // finished() follows through runEnded()
        return;
    }
    if (wasRunning) emit finished(QString());
}

}  // namespace velmora
