#pragma once
// Whether a display answers, asked before the window toolkit is set up: Qt
// ends the whole process when the display it is pointed at refuses it, and
// waits for ever on one that takes the connection and never answers, so the
// platform is chosen from displays known to answer in time. The Linux
// implementation is LinuxDisplayProbe (app/linuxdisplayprobe.h); tests
// use a fake.

#include <QString>

#include <chrono>

namespace velmora {

// How a display met the question whether it answers.
enum class DisplayAnswer {
    Answers,  // it answered, and took this program as a client
    Refuses,  // nobody listens there, or it refused this program
    Silent,   // it took the connection but gave no answer within the deadline
};

// A Wayland compositor's answer, with whether it offers the overlay layer
// on which a window keeps the keyboard whatever maps after it (the
// layer-shell protocol, with shared memory buffers and a seat).
struct WaylandAnswer {
    DisplayAnswer answer = DisplayAnswer::Refuses;
    bool overlay = false;  // never without Answers
};

class DisplayProbe {
public:
    virtual ~DisplayProbe() = default;

    // The longest each question below waits for its answer.
    virtual std::chrono::milliseconds deadline() const = 0;
    // How the X server named by `display` (a DISPLAY value) answers.
    virtual DisplayAnswer askX(const QString& display) const = 0;
    // How the Wayland compositor on `display` (a WAYLAND_DISPLAY value: an
    // absolute socket path, or a name below `runtimeDir`, the value of
    // XDG_RUNTIME_DIR) answers, and what it offers.
    virtual WaylandAnswer askWayland(const QString& display, const QString& runtimeDir) const = 0;
};

}  // namespace velmora
