#pragma once
// A wait that ends at its timer or when endWait() is called, whichever comes
// first. The runner's seconds-waits, its waits until settled (a timer per
// look, one wait for all of them) and the selection phase use it; the
// windows' signals (Enter, the close button, a letter) are connected to
// endWait(). Nothing blocks: a wait is armed with a call back, and windows
// keep being drawn and keys handled by the event loop meanwhile. Needs no
// widgets: a run without windows waits on it too.

#include "launcher/runner.h"

#include <QObject>
#include <QTimer>

namespace velmora {

class WaitTimer : public QObject, public SecondsWait {
    Q_OBJECT
public:
    explicit WaitTimer(QObject* parent = nullptr);

    // A new wait: an earlier endWait() no longer counts, a timer still
    // armed is stopped and its call back dropped.
    void begin() override;
    // Arms the timer for `ms` milliseconds; `done` is called from the event
    // loop when it runs out (false) or once the wait has been ended (true),
    // never from within arm() or endWait(). Values beyond what a timer can
    // hold (about 24.8 days) are cut to that, negative ones to 0. The timer
    // is precise: a coarse one may end a 5 s wait up to 5 % early.
    void arm(int ms, Done done) override;
    void cancel() override;
    // The wait begun has been ended by endWait().
    bool hasEnded() const { return m_ended; }

public slots:
    // Ends the wait begun: an armed one calls back at the next turn of the
    // event loop, one not yet armed will as soon as it is.
    void endWait();

signals:
    // The wait begun has ended by endWait(), or its time is up.
    void ended();

private slots:
    void timeUp();

private:
    QTimer m_timer;
    Done m_done;
    bool m_ended = false;
};

}  // namespace velmora
