// Time to the first window at a logon: from the start of `velmora /run
// /skwait=5` over an empty list to the map of its selection window on an X
// display (Xvfb, no window manager). This holds everything before the window:
// loading, asking the displays whether they answer, setting up the toolkit,
// opening the store. `BM_TimeToWindow/0` has only the X display;
// `BM_TimeToWindow/1` has a Wayland display beside it that takes the
// connection and never answers, which costs the probe's deadline.
// Besides the wall time, the processor time of the program up to its window
// ("child_cpu_ms"; it is killed once the window is there), which varies less
// on a busy machine. The program is VELMORA_BINARY, or the one the environment variable
// VELMORA_UNDER_TEST names (to compare two builds side by side).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString program() {
    const QByteArray chosen = qgetenv("VELMORA_UNDER_TEST");
    return chosen.isEmpty() ? QStringLiteral(VELMORA_BINARY) : QString::fromLocal8Bit(chosen);
}

// Processor time of the children that have ended, in milliseconds.
double childCpuMs() {
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return (double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0) +
           (double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0);
}

// Xvfb on a free display number, with a client connection of our own that
// watches the root window for maps (and keeps the server from resetting).
class Display {
public:
    Display() {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && m_server.state() != QProcess::NotRunning &&
               clock.elapsed() < 15000) {
            m_server.waitForReadyRead(500);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n')) return;
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        m_c = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~Display() {
        if (m_c) xcb_disconnect(m_c);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ready() const { return m_c && !xcb_connection_has_error(m_c); }
    QString name() const { return m_name; }

    // Waits up to `ms` for a window to be mapped; whether one was.
    bool waitForMap(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(e);
                if (mapped) return true;
            }
            pollfd ready{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&ready, 1, int(ms - clock.elapsed()));
        }
        return false;
    }
    // Forgets what was mapped before.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) std::free(e);
    }

private:
    QProcess m_server;
    QString m_name;
    xcb_connection_t* m_c = nullptr;
};

// A listening socket that never accepts: a compositor that never answers.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 64) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool listening() const { return m_fd >= 0; }

private:
    int m_fd;
};

void BM_TimeToWindow(benchmark::State& state) {
    Display display;
    if (!display.ready()) {
        state.SkipWithError("no X server (Debian xvfb)");
        return;
    }
    QTemporaryDir root;
    for (const char* sub : {"config", "data", "runtime"}) QDir(root.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::unique_ptr<SilentSocket> silent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(var));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    if (state.range(0) == 1) {
        silent = std::make_unique<SilentSocket>(root.filePath(QStringLiteral("runtime/wayland-silent")));
        if (!silent->listening()) {
            state.SkipWithError("no socket");
            return;
        }
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-silent"));
    }
    const double cpuBefore = childCpuMs();
    for (auto _ : state) {
        display.drain();
        QProcess velmora;
        velmora.setProcessEnvironment(env);
        velmora.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        velmora.start(program(), {QStringLiteral("/run"), QStringLiteral("/skwait=5")});
        const bool mapped = display.waitForMap(20000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        velmora.kill();
        velmora.waitForFinished(5000);
        if (!mapped) {
            state.SkipWithError("no window was mapped");
            return;
        }
    }
    state.counters["child_cpu_ms"] = (childCpuMs() - cpuBefore) / double(state.iterations());
}
BENCHMARK(BM_TimeToWindow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
