#include "app/linuxdisplayprobe.h"

#include "base/uniquefd.h"
#include "wayland/layershelloverlay.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// Whether libxcb connects to `display` in a child process: the connection
// is closed there.
bool xcbConnectsOnce(const char* display) {
    // xcb_connect never returns null: a failed connection is an error object
    // that must be disconnected all the same.
    const XcbConnection c(xcb_connect(display, nullptr));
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

// Whether a local X server greeted a connection of our own.
enum class Greeting { Given, None, Unknown };

// A Unix socket connected to `address` (of `length` bytes) by `deadline`:
// a listener whose backlog is full refuses a connect that may not block for
// now, and is tried again. Invalid when nobody listens there; `late` when
// the deadline passed first.
UniqueFd connectWithin(const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline,
                       bool& late) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return {};
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return {};
        if (deadline.hasExpired()) {
            late = true;
            return {};
        }
        ::usleep(10000);
    }
    return fd;
}

// Whether the X server on this machine that `display` names sends its
// greeting by `deadline`, asked the way libxcb connects on Linux: its
// abstract socket, then its socket file. Any greeting counts, also one that
// refuses a client without credentials, as this question brings none. A
// display of another form (a host, a socket path), or one where nobody
// listens, is Unknown, and left to libxcb itself.
Greeting localServerGreets(const QByteArray& display, const QDeadlineTimer& deadline) {
    char* host = nullptr;
    int number = 0;
    if (!xcb_parse_display(display.constData(), &host, &number, nullptr)) return Greeting::Unknown;
    const std::unique_ptr<char, decltype(&std::free)> ownedHost(host, &std::free);
    if (host && *host && std::strcmp(host, "unix") != 0) return Greeting::Unknown;
    const QByteArray file = "/tmp/.X11-unix/X" + QByteArray::number(number);
    UniqueFd fd;
    bool late = false;
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;  // an abstract name begins with a NUL byte
        std::memcpy(address.sun_path + offset, file.constData(), size_t(file.size()));
        // With the NUL in front of an abstract name, or after a file's.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(file.size()));
        fd = connectWithin(address, length, deadline, late);
        if (fd.valid() || late) break;
    }
    if (late) return Greeting::None;
    if (!fd.valid()) return Greeting::Unknown;
    // The connection setup of the X protocol in this machine's byte order,
    // without credentials, asking for a revision no server speaks (11.65535):
    // every server refuses it with a greeting of its own, and one that never
    // took this program as a client does not reset when it goes.
    uint16_t setup[6] = {0, 11, 0xffff, 0, 0, 0};
    const uint16_t one = 1;
    reinterpret_cast<char*>(setup)[0] = *reinterpret_cast<const char*>(&one) == 1 ? 'l' : 'B';
    if (::send(fd.get(), setup, sizeof setup, MSG_NOSIGNAL) != ssize_t(sizeof setup))
        return Greeting::Unknown;
    if (!readableWithin(fd.get(), deadline)) return Greeting::None;
    char first = 0;
    return ::recv(fd.get(), &first, 1, MSG_DONTWAIT) == 1 ? Greeting::Given : Greeting::Unknown;
}

}  // namespace

struct LinuxDisplayProbe::Held {
    std::vector<XcbConnection> connections;
};

LinuxDisplayProbe::LinuxDisplayProbe(std::chrono::milliseconds deadline)
    : m_deadline(deadline), m_held(std::make_unique<Held>()) {}

LinuxDisplayProbe::~LinuxDisplayProbe() = default;

bool LinuxDisplayProbe::xcbConnects(const char* display) const {
    XcbConnection c(xcb_connect(display, nullptr));
    if (xcb_connection_has_error(c.get()) != 0) return false;
    m_held->connections.push_back(std::move(c));
    return true;
}

DisplayAnswer LinuxDisplayProbe::askX(const QString& display) const {
    const QByteArray name = display.toLocal8Bit();
    const QDeadlineTimer deadline(m_deadline);
    // A local server, the usual case, is asked here first: a server that
    // greeted a connection is asked again by libxcb in this process, which
    // costs a fraction of a millisecond where a child process costs several
    // on a busy machine.
    switch (localServerGreets(name, deadline)) {
    case Greeting::Given:
        return xcbConnects(name.constData()) ? DisplayAnswer::Answers : DisplayAnswer::Refuses;
    case Greeting::None: return DisplayAnswer::Silent;
    case Greeting::Unknown: break;
    }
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
        const char said = xcbConnectsOnce(name.constData()) ? 'y' : 'n';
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
