#pragma once
// Displays that answer as told, with every question written down.

#include "app/displayprobe.h"

#include <QSet>
#include <QStringList>

namespace velmora::testing {

class FakeDisplayProbe final : public DisplayProbe {
public:
    QSet<QString> liveX;          // DISPLAY values that answer
    QSet<QString> silentX;        // those that take the connection and never answer
    QSet<QString> liveWayland;    // WAYLAND_DISPLAY values that answer
    QSet<QString> silentWayland;  // those that take the connection and never answer
    QSet<QString> overlay;        // the live ones that offer the overlay layer

    // "x <display>" and "wayland <display> in <runtime folder>", in the
    // order asked.
    mutable QStringList asked;

    std::chrono::milliseconds deadline() const override { return std::chrono::seconds(1); }
    DisplayAnswer askX(const QString& display) const override {
        asked.append(QStringLiteral("x ") + display);
        return answer(liveX, silentX, display);
    }
    WaylandAnswer askWayland(const QString& display, const QString& runtimeDir) const override {
        asked.append(QStringLiteral("wayland %1 in %2").arg(display, runtimeDir));
        const DisplayAnswer a = answer(liveWayland, silentWayland, display);
        return {a, a == DisplayAnswer::Answers && overlay.contains(display)};
    }

private:
    static DisplayAnswer answer(const QSet<QString>& live, const QSet<QString>& silent,
                                const QString& display) {
        if (live.contains(display)) return DisplayAnswer::Answers;
        return silent.contains(display) ? DisplayAnswer::Silent : DisplayAnswer::Refuses;
    }
};

}  // namespace velmora::testing
