#include "launcher/gui/waittimer.h"

#include <algorithm>
#include <utility>

namespace velmora {

WaitTimer::WaitTimer(QObject* parent) : QObject(parent), m_timer(this) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WaitTimer::timeUp);
}

void WaitTimer::begin() {
    cancel();
    m_ended = false;
}

void WaitTimer::cancel() {
    m_timer.stop();
    m_done = nullptr;
}

void WaitTimer::arm(int ms, Done done) {
    m_done = std::move(done);
    // An end that came before the arming is answered at the next turn, so
    // that the caller is never called back from inside its own call.
    m_timer.start(m_ended ? 0 : std::max(ms, 0));
}

void WaitTimer::endWait() {
    if (m_ended) return;
    m_ended = true;
    emit ended();
    // The window that sent the end may be what the call back closes: it is
    // answered from the event loop, not from inside the window's own event.
    if (m_done) m_timer.start(0);
}

void WaitTimer::timeUp() {
    const bool byUser = m_ended;
    if (!byUser) emit ended();
    if (Done done = std::exchange(m_done, nullptr)) done(byUser);
}

}  // namespace velmora
