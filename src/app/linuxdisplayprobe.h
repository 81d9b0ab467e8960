#pragma once
// Displays asked the way their clients connect, each within a deadline: X
// through libxcb, which reads DISPLAY's forms and XAUTHORITY as Qt's X
// platform does, so that a server that refuses this program counts as not
// answering too; Wayland by a round trip over libwayland-client, which also
// tells the compositor's globals.
// A Wayland question is closed again before the answer returns. An X
// server that took this program as a client keeps that connection until the
// probe goes: an X server resets when its last client leaves, and drops
// whoever connects meanwhile, so a probe closed before the toolkit connects
// could cost the toolkit its connection on a display with nobody else on it.
// The greeting asked for first never makes this program a client.
//
// libxcb waits for the X server's greeting without a timeout. A server on
// this machine is therefore first asked for its greeting over a connection
// of our own, within the deadline, and only a server that gave it is asked
// through libxcb. Any other display (a host, a socket path, or a number
// where nobody listens) is asked through libxcb in a child process that is
// killed when it is late. Ask before any other thread exists: a child forked
// beside other threads may find a lock held for ever, and would only be
// killed late.

#include "app/displayprobe.h"

#include <memory>

namespace velmora {

class LinuxDisplayProbe final : public DisplayProbe {
public:
    explicit LinuxDisplayProbe(std::chrono::milliseconds deadline = std::chrono::seconds(1));
    ~LinuxDisplayProbe() override;
    LinuxDisplayProbe(const LinuxDisplayProbe&) = delete;
    LinuxDisplayProbe& operator=(const LinuxDisplayProbe&) = delete;

    std::chrono::milliseconds deadline() const override { return m_deadline; }
    DisplayAnswer askX(const QString& display) const override;
    // A relative `display` without a `runtimeDir` refuses, as
    // libwayland-client refuses it; so does a path too long for a socket.
    WaylandAnswer askWayland(const QString& display, const QString& runtimeDir) const override;

private:
    // The X connections that answered, open until the probe goes.
    struct Held;

    bool xcbConnects(const char* display) const;

    std::chrono::milliseconds m_deadline;
    std::unique_ptr<Held> m_held;
};

}  // namespace velmora
