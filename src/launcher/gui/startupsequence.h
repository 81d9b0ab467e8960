#pragma once
// What happens from program start to the launch: the settings start-up reads,
// the selection phase in LaunchWindow and, in start-up mode ("/RUN"), the run of
// the launch list in LaunchWindow as the status window. The single-instance check
// and the choice of the store come before this, in main. Start-up mode goes on
// in steps on the application's event loop and says when it is over.

#include "base/clock.h"
#include "launcher/runner.h"
#include "launcher/startuprequest.h"
#include "process/launching.h"
#include "store/settingsstore.h"
#include "ui/prompts.h"
#include "ui/windowsystem.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmora {

class LaunchWindow;
class TaskRunner;
class WaitTimer;

// The global settings as start-up read them, for editing mode.
struct StartupSettings {
    bool installed = false;  // "Installed" reads "YES" in any case
    QString defaultKey;      // "DefaultKey" as stored
};

class StartupSequence : public QObject {
    Q_OBJECT
public:
    // `prompts` gives the beep of the selection phase; `diagnostics` receives
    // one line per task outcome and per trouble that does not stop the run.
    // `windowSystem` serves LaunchWindow; none given: the running platform's,
    // made when a window is first needed.
    StartupSequence(SettingsStore& store, ProcessLauncher& launcher, Prompts& prompts, const Clock& clock,
                    Diagnostics diagnostics = {}, WindowSystem* windowSystem = nullptr,
                    QObject* parent = nullptr);
    ~StartupSequence() override;

    // `forgetInstalled` removes "Installed" (a failure to do so is ignored),
    // then "Installed" and "DefaultKey" are read and returned. With `run`
    // start-up mode then begins: a selection phase when `selectionSeconds`
    // is positive, then the run in the status window for the letter chosen,
    // or for "DefaultKey" when none was; it goes on from the event loop and
    // ends with finished(). With `statusHidden` no status window is created;
    // with no selection phase as well, no widget is created at all and a
    // QCoreApplication is enough. Without `run` nothing is shown and
    // running() stays false. A StoreError while reading the two settings
    // propagates from here.
    StartupSettings start(const StartupRequest& request);
    // Start-up mode is going on.
    bool running() const { return m_running; }

    // The selection phase on its own: LaunchWindow shows the prompt, takes the
    // keyboard, the beep sounds, and the wait ends after `skWait` seconds, at
    // Enter, at the window's close button or at a letter key; then
    // LaunchWindow's placement is saved and configurationChosen() follows.
    // Does nothing while a selection phase is going on.
    void selectConfiguration(double skWait);

public slots:
    // Ends start-up mode at once: a selection phase ends with no letter and
    // no run follows; a run stops before its next task. finished() follows
    // when start-up mode was going on. The application quitting does the
    // same.
    void stop();

signals:
    // The selection phase is over: the letter chosen, "" for none.
    void configurationChosen(const QString& letter);
    // Start-up mode is over. `failure` is the text of the StoreError that
    // ended the run early (the status window is then closed unsaved), empty
    // otherwise.
    void finished(const QString& failure);

private:
    WindowSystem& windowSystem();
    void selectionEnded();
    // The run of the list for `launchKey`, in the status window unless
    // `hidden`.
    void launch(const QString& launchKey, bool hidden);
    void runEnded(const QString& failure);
    void unload(LaunchWindow& form);
    void warn(const QString& line) const;

    SettingsStore& m_store;
    ProcessLauncher& m_launcher;
    Prompts& m_prompts;
    const Clock& m_clock;
    Diagnostics m_diag;
    WindowSystem* m_windowSystem;
    std::unique_ptr<WindowSystem> m_ownWindowSystem;

    bool m_running = false;
    bool m_selecting = false;
    bool m_hidden = false;
    QString m_defaultKey;
    QString m_letter;
    // The selection phase going on.
    std::unique_ptr<LaunchWindow> m_selection;
    std::unique_ptr<WaitTimer> m_selectionWait;
    // The run going on; the wait and the view outlive the runner.
    std::unique_ptr<LaunchWindow> m_status;
    std::unique_ptr<WaitTimer> m_wait;
    std::unique_ptr<RunnerView> m_view;
    std::unique_ptr<TaskRunner> m_runner;
};

}  // namespace velmora
