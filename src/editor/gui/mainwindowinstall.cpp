// The main window's Install: its steps run from the event loop, so that the
// window is drawn and Cancel is heard between two entries.
#include "editor/gui/installprogress.h"
#include "editor/gui/mainwindow.h"
#include "editor/installrun.h"
#include "editor/transfer.h"
#include "ui/pointer.h"

#include <QCoreApplication>
#include <QPushButton>

namespace velmora {

bool MainWindow::installRunning() const { return m_installRun && m_installRun->running(); }

void MainWindow::install() {
    if (refusesChanges()) return;
    if (testRunning() || installRunning()) return;
    // The last Install's parts go only now: they were still on the call
    // stack when it ended.
    m_installRun.reset();
    m_installProgress.reset();
    m_transfer =
        std::make_unique<StartUpTransfer>(m_store, m_environment, QCoreApplication::applicationDirPath());
    if (m_prompts.askYesNo(this, m_transfer->question()) != Prompts::Answer::Yes) return;

    m_installRun = std::make_unique<InstallRun>(m_store, *m_transfer);
    m_installProgress = std::make_unique<InstallProgress>(this);
    connect(m_installRun.get(), &InstallRun::progress, m_installProgress.get(),
            &InstallProgress::setProgress);
    connect(m_installProgress.get(), &InstallProgress::cancelRequested, m_installRun.get(),
            &InstallRun::cancel);
    connect(m_installRun.get(), &InstallRun::finished, this, &MainWindow::installEnded);
    // The arrow with the hourglass: the progress window's Cancel stays usable.
    setMousePointer(MousePointer::ArrowBusy);
    m_focusBeforeTest = focusWidget();
    m_installProgress->begin();
    try {
        m_installRun->start();
    } catch (const StoreError& e) {
        m_installProgress->end();
        setMousePointer(MousePointer::Default);
        m_prompts.error(this, e.text());
        refreshList();
        return;
    }
    // Disabled only now that the Install counts as going on.
    updateCommands();
}

void MainWindow::installEnded(const QString& failure) {
    m_installProgress->end();
    setMousePointer(MousePointer::Default);
    if (m_installRun->installed()) {
        m_installed = true;
        m_installButton->hide();
    }
    updateCommands();
    if (m_focusBeforeTest && m_focusBeforeTest->isEnabled() && m_focusBeforeTest->isVisible())
        m_focusBeforeTest->setFocus();
    // Tasks may have arrived, also when the transfer stopped half-way.
    refreshList();
    const TransferResult& result = m_installRun->result();
    if (!failure.isEmpty()) m_prompts.error(this, failure);
    else if (summaryWarns(result)) m_prompts.warn(this, transferSummary(result));
    else m_prompts.inform(this, transferSummary(result));
    emit installFinished();
}

}  // namespace velmora
