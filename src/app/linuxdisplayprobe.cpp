#include "app/linuxdisplayprobe.h"

#include "process/uniquefd.h"
#include "wayland/layershelloverlay.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

bool xcbConnects(const char* display) {
    // xcb_connect never returns null: a failed connection is an error object
    // that must be disconnected all the same.
    const std::unique_ptr<xcb_connection_t, XcbDisconnect> c(xcb_connect(display, nullptr));
    return xcb_connection_has_error(c.get()) == 0;
}

// A child process that is gone when this goes: killed if it still runs, and
// waited for, so that no zombie stays behind.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess() {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    pid_t m_pid;
};

// Waits until `fd` can be read or `deadline` passes; whether it can.
bool readableWithin(int fd, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (waited > 0) return true;
        if (waited == 0 || errno != EINTR || deadline.hasExpired()) return false;
    }
}

}  // namespace

DisplayAnswer LinuxDisplayProbe::askX(const QString& display) const {
    const QByteArray name = display.toLocal8Bit();
    const QDeadlineTimer deadline(m_deadline);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return xcbConnects(name.constData()) ? DisplayAnswer::Answers : DisplayAnswer::Refuses;
    UniqueFd answer(ends[0]);
    UniqueFd told(ends[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Without a child the question can only be asked here, unbounded as
        // the toolkit would ask it: a display that answers must not be
        // passed over because the machine is short of processes.
        return xcbConnects(name.constData()) ? DisplayAnswer::Answers : DisplayAnswer::Refuses;
    }
    if (pid == 0) {
        const char said = xcbConnects(name.constData()) ? 'y' : 'n';
        const bool written = ::write(told.get(), &said, 1) == 1;
        // Nothing of the parent's may run here: no destructors, no atexit
        // handlers, no flushing of its buffered output.
        ::_exit(written ? 0 : 1);
    }
    const ChildProcess child(pid);
    told.reset();
    if (!readableWithin(answer.get(), deadline)) return DisplayAnswer::Silent;
    char said = 'n';
    // Ended without a word (it crashed): nothing to show a window on.
    if (::read(answer.get(), &said, 1) != 1) return DisplayAnswer::Refuses;
    return said == 'y' ? DisplayAnswer::Answers : DisplayAnswer::Refuses;
}

namespace {

// The compositor's socket as libwayland-client finds it; empty when it
// would refuse the name.
QString waylandSocket(const QString& display, const QString& runtimeDir) {
    if (display.isEmpty()) return {};
    if (display.startsWith(QLatin1Char('/'))) return display;
    if (runtimeDir.isEmpty()) return {};
    return runtimeDir + QLatin1Char('/') + display;
}

}  // namespace

WaylandAnswer LinuxDisplayProbe::askWayland(const QString& display, const QString& runtimeDir) const {
    const QString path = waylandSocket(display, runtimeDir);
    if (path.isEmpty()) return {};
    switch (askCompositor(path, int(m_deadline.count()))) {
    case CompositorAnswer::Absent: return {DisplayAnswer::Refuses, false};
    case CompositorAnswer::Silent: return {DisplayAnswer::Silent, false};
    case CompositorAnswer::Plain: return {DisplayAnswer::Answers, false};
    case CompositorAnswer::Overlay: return {DisplayAnswer::Answers, true};
    }
    return {};
}

}  // namespace velmora
