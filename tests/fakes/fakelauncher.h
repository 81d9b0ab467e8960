#pragma once
// A process launcher that starts nothing: it records each call and fails the
// commands a test names. A watched program "ends" at the next turn of the
// event loop, or, while a test holds them, when the test lets it.

#include "process/launching.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::testing {

class FakeLauncher final : public ProcessLauncher {
public:
    enum class Kind { Detached, AndWait, Document };

    struct Call {
        Kind kind;
        QString command;
        bool operator==(const Call&) const = default;
    };

    // Commands that fail, per way of starting.
    QSet<QString> failDetached, failAndWait, failDocument;
    // Commands naming a Desktop Entry that refuses to start, with its reason:
    // every way of starting fails with desktopEntry set.
    QHash<QString, QString> refusedEntries;
    // Runs inside each call, after it is recorded: lets a test act while the
    // runner is "inside" a start (press a key, look at the status text).
    std::function<void(const Call&)> onCall;

    std::vector<Call> calls;

    LaunchResult startDetached(const QString& commandLine) override {
        return handle(Kind::Detached, commandLine, failDetached);
    }
    LaunchResult startWatched(const QString& commandLine, QObject* receiver,
                              std::function<void()> ended) override {
        const LaunchResult result = handle(Kind::AndWait, commandLine, failAndWait);
        if (!result.ok) return result;
        if (holdWatched) held.push_back({receiver, std::move(ended)});
        else QMetaObject::invokeMethod(receiver, std::move(ended), Qt::QueuedConnection);
        return result;
    }

    // While set, watched programs run until endHeld().
    bool holdWatched = false;
    // Ends every program held so far, as the real launcher would: queued.
    void endHeld() {
        for (auto& [receiver, ended] : std::exchange(held, {}))
            if (receiver) QMetaObject::invokeMethod(receiver.data(), std::move(ended), Qt::QueuedConnection);
    }
    std::size_t heldCount() const { return held.size(); }
    LaunchResult openDocument(const QString& file) override {
        return handle(Kind::Document, file, failDocument);
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;

    LaunchResult handle(Kind kind, const QString& command, const QSet<QString>& failing) {
        const Call call{kind, command};
        calls.push_back(call);
        if (onCall) onCall(call);
        if (refusedEntries.contains(command)) return {false, refusedEntries.value(command), true};
        if (failing.contains(command)) return {false, QStringLiteral("refused by the test")};
        return {true, {}};
    }
};

}  // namespace velmora::testing
