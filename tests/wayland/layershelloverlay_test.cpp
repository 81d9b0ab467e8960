// Asking a compositor what it offers, and connecting the overlay to it: a
// socket that takes the connection but never answers, or a compositor that
// keeps sending other events and never the answer, is no compositor to
// wait for. Each question gives up after about a second.
#include "wayland/layershelloverlay.h"

#include "casename.h"
#include "fakes/fakecompositor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>

namespace velmora {
namespace {

using testing::FakeCompositor;

// The promise: a second per round trip. A wait over it, with room for a
// busy machine, but well under what a deadline of several seconds, or one
// that never comes, would take.
constexpr qint64 kGivenUpWithinMs = 2500;

// How long `question` took, asked on a thread of its own. One still waiting
// after six seconds has broken its promise: the compositor is stopped, and
// the closed connection ends any wait, so that the test fails instead of
// hanging.
qint64 timed(const std::function<void()>& question, FakeCompositor& compositor) {
    auto asked = std::async(std::launch::async, [&] {
        QElapsedTimer clock;
        clock.start();
        question();
        return clock.elapsed();
    });
    if (asked.wait_for(std::chrono::seconds(6)) != std::future_status::ready) compositor.stop();
    return asked.get();
}

// WAYLAND_DISPLAY set as a session would set it, for as long as this lives.
class NamedCompositor {
public:
    explicit NamedCompositor(const QString& socketPath)
        : m_had(qEnvironmentVariableIsSet("WAYLAND_DISPLAY")), m_before(qgetenv("WAYLAND_DISPLAY")) {
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(socketPath));
    }
    ~NamedCompositor() {
        if (m_had) qputenv("WAYLAND_DISPLAY", m_before);
        else qunsetenv("WAYLAND_DISPLAY");
    }
    NamedCompositor(const NamedCompositor&) = delete;
    NamedCompositor& operator=(const NamedCompositor&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

struct AskCase {
    const char* name;
    FakeCompositor::Manner manner;
    CompositorAnswer answer;
    friend void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }
};

class AskCompositor : public ::testing::TestWithParam<AskCase> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString socket() const { return dir.filePath(QStringLiteral("wayland-fake")); }
    QTemporaryDir dir;
};

TEST_P(AskCompositor, TellsWhatItOffersOrThatItKeptSilentWithinTheDeadline) {
    FakeCompositor compositor(socket(), GetParam().manner);
    ASSERT_TRUE(compositor.listening());
    CompositorAnswer answer = CompositorAnswer::Absent;
    const qint64 ms = timed([&] { answer = askCompositor(socket(), 1000); }, compositor);
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_LT(ms, kGivenUpWithinMs);
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, AskCompositor,
    ::testing::Values(
        AskCase{"WithoutTheLayerShell", FakeCompositor::Manner::Answers, CompositorAnswer::Plain},
        AskCase{"WithTheLayerShell", FakeCompositor::Manner::AnswersWithOverlay, CompositorAnswer::Overlay},
        AskCase{"HangsUp", FakeCompositor::Manner::HangsUp, CompositorAnswer::Absent},
        AskCase{"NeverAnswers", FakeCompositor::Manner::Silent, CompositorAnswer::Silent},
        AskCase{"KeepsSendingOtherEvents", FakeCompositor::Manner::Chatters, CompositorAnswer::Silent}),
    velmora::testing::caseName);

TEST(AskCompositorWithoutOne, NoSocketIsNoCompositor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(askCompositor(dir.filePath(QStringLiteral("wayland-none")), 1000), CompositorAnswer::Absent);
}

// A listener whose backlog is full takes no more connections; a connect that
// waited for room would wait for ever.
TEST(AskCompositorWithoutOne, AFullBacklogIsSilenceNotAHang) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wayland-full"));
    FakeCompositor compositor(path, FakeCompositor::Manner::Silent);
    ASSERT_TRUE(compositor.listening());
    CompositorAnswer last = CompositorAnswer::Absent;
    const qint64 ms = timed(
        [&] {
            for (int i = 0; i < 8; ++i) last = askCompositor(path, 200);
        },
        compositor);
    EXPECT_EQ(last, CompositorAnswer::Silent);
    EXPECT_LT(ms, 8 * 200 + 1500);
}

// The overlay's own connection, made at logon after the compositor was
// found to answer: a compositor that falls silent then, or chatters without
// answering, costs a second, and the selection window goes on without the
// overlay.
struct GiveUpCase {
    const char* name;
    FakeCompositor::Manner manner;
    friend void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }
};

class OverlayConnection : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(OverlayConnection, GivesUpOnACompositorThatDoesNotAnswerWithinASecond) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wayland-fake"));
    FakeCompositor compositor(path, GetParam().manner);
    ASSERT_TRUE(compositor.listening());
    const NamedCompositor named(path);
    bool connected = true;
    const qint64 ms =
        timed([&] { connected = LayerShellOverlay::connectToCompositor() != nullptr; }, compositor);
    EXPECT_FALSE(connected);
    EXPECT_LT(ms, kGivenUpWithinMs);
}

INSTANTIATE_TEST_SUITE_P(Compositors, OverlayConnection,
                         ::testing::Values(GiveUpCase{"NeverAnswers", FakeCompositor::Manner::Silent},
                                           GiveUpCase{"KeepsSendingOtherEvents",
                                                      FakeCompositor::Manner::Chatters}),
                         velmora::testing::caseName);

TEST(OverlayConnectionToACompositorThatAnswers, IsMadeWhereTheLayerShellIsOffered) {
    int argc = 1;
    char name[] = "layershelloverlay_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);  // the overlay reads from the event loop
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wayland-fake"));
    for (const auto& [manner, made] : {std::pair{FakeCompositor::Manner::AnswersWithOverlay, true},
                                       std::pair{FakeCompositor::Manner::Answers, false}}) {
        FakeCompositor compositor(path, manner);
        ASSERT_TRUE(compositor.listening());
        const NamedCompositor named(path);
        EXPECT_EQ(LayerShellOverlay::connectToCompositor() != nullptr, made);
    }
}

}  // namespace
}  // namespace velmora
