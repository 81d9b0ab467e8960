#include "editor/installrun.h"

#include "store/tasklayout.h"

namespace velmora {

InstallRun::InstallRun(SettingsStore& store, StartUpTransfer& transfer, QObject* parent)
    : QObject(parent), m_store(store), m_transfer(transfer) {
    // A zero timer lets the loop draw and take input between two entries.
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &InstallRun::step);
}

InstallRun::~InstallRun() {
    // Gone mid-way, the entries not reached stay where they are; the
    // transfer still ends so that it names them.
    if (m_running) m_transfer.end();
}

void InstallRun::start() {
    if (m_running) return;
    m_installed = false;
    m_result = TransferResult();
    const bool begun = m_transfer.begin();
    m_running = true;
    if (begun) emit progress(0, m_transfer.result().entryCount);
    // Also a transfer that could not begin ends from the loop: the caller
    // hears of every run the same way.
    m_step.start();
}

void InstallRun::cancel() {
    // Reached from the loop between two steps, or from a slot of progress()
    // once that step's entry is done with: never half-way through an entry.
    if (m_running) end(QString());
}

void InstallRun::step() {
    if (!m_running) return;
    try {
        if (!m_transfer.moveNext()) {
            end(QString());
            return;
        }
    } catch (const StoreError& e) {
        end(e.text());
        return;
    }
    const TransferResult& so = m_transfer.result();
    emit progress(so.entriesDone, so.entryCount);
    // A slot of progress() may have cancelled.
    if (m_running) m_step.start();
}

void InstallRun::end(const QString& failure) {
    m_step.stop();
    m_running = false;
    QString problem = failure;
    try {
        m_result = m_transfer.end();
        // A cancelled or failed Install leaves the button to finish the work.
        if (problem.isEmpty() && m_result.succeeded()) {
            m_store.durableTransaction(
                [&] { m_store.write(kApp, kSequence, kInstalled, QStringLiteral("yes")); });
            m_installed = true;
        }
    } catch (const StoreError& e) {
        problem = e.text();
    }
    emit finished(problem);
}

}  // namespace velmora
