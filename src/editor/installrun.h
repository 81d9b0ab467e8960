#pragma once
// Install as steps of the application's event loop: the window stays drawn
// and answers between two entries, and Cancel takes effect there. Each
// entry moves whole within one step (StartUpTransfer::moveNext()), so a
// cancelled Install leaves every entry moved with its task or untouched in
// the autostart folder.

#include "editor/transfer.h"
#include "store/settingsstore.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace velmora {

class InstallRun : public QObject {
    Q_OBJECT
public:
    // `transfer` must outlive the run.
    InstallRun(SettingsStore& store, StartUpTransfer& transfer, QObject* parent = nullptr);
    ~InstallRun() override;

    // Does what comes before the first entry (StartUpTransfer::begin()) and
    // returns; the entries follow, one per pass of the event loop, and
    // finished() comes once the last is done, or the run was cancelled, or
    // it could not begin. StoreError from the beginning propagates, with
    // nothing running.
    void start();
    // Ends the run now, between two entries: none further is begun, and
    // finished() comes before this returns. Does nothing when no run is
    // going on.
    void cancel();
    bool running() const { return m_running; }

    // What the run did; complete once finished() has come.
    const TransferResult& result() const { return m_result; }
    // "Installed" was written: the transfer ran to its end and succeeded.
    bool installed() const { return m_installed; }

signals:
    // Once the entries are listed (`done` 0) and after each entry: `done` of
    // `total` entries looked at.
    void progress(int done, int total);
    // The run is over: `failure` is the text of a StoreError that ended it,
    // empty otherwise. result() holds what was done up to there.
    void finished(const QString& failure);

private:
    void step();
    void end(const QString& failure);

    SettingsStore& m_store;
    StartUpTransfer& m_transfer;
    QTimer m_step;
    bool m_running = false;
    bool m_installed = false;
    TransferResult m_result;
};

}  // namespace velmora
