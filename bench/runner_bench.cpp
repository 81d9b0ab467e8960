// The runner's walk over a full list of 999 once-only tasks: every task is
// read, filtered and stamped; the launcher does nothing, so this measures the
// runner's own cost and the store writes.
#include "launcher/runner.h"
#include "store/memorystore.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

struct NullLauncher final : ProcessLauncher {
    LaunchResult startDetached(const QString&) override { return {true, {}}; }
    LaunchResult startWatched(const QString&, QObject* receiver, std::function<void()> ended) override {
        QMetaObject::invokeMethod(receiver, std::move(ended), Qt::QueuedConnection);
        return {true, {}};
    }
    LaunchResult openDocument(const QString&) override { return {true, {}}; }
};
struct NullView final : RunnerView {
    QString text;
    void setStatusText(const QString& t) override { text = t; }
    void setCaption(const QString&) override {}
    void setBusyPointer(bool) override {}
};
struct NullWait final : SecondsWait {
    void begin() override {}
    void arm(int, Done done) override { done(false); }
    void cancel() override {}
};
struct FixedClock final : Clock {
    QDate day;
    QDate today() const override { return day; }
};

template <typename Store>
void runOnceOnly(benchmark::State& state, Store& store) {
    for (int n = 1; n <= kMaxTasks; ++n)
        writeTask(store, n,
                  {QStringLiteral("Task %1").arg(n), QStringLiteral("true"), QStringLiteral("DW"),
                   QStringLiteral("ABCDEFGO"), QStringLiteral("*")});
    NullLauncher launcher;
    NullView view;
    NullWait wait;
    FixedClock clock;
    clock.day = QDate(2026, 12, 7);
    TaskRunner runner(store, launcher, view, wait, clock);
    // Each run goes on the application's event loop, as at logon.
    QObject::connect(&runner, &TaskRunner::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    for (auto _ : state) {
        // A new day each pass, so every task runs and is stamped again.
        clock.day = clock.day.addDays(1);
        runner.start(RunPurpose::StartUp, QString());
        QCoreApplication::exec();
    }
}

void BM_Run999OnceOnlyTasks_Sqlite(benchmark::State& state) {
    QTemporaryDir dir;
    SqliteStore store(dir.path() + QStringLiteral("/settings.db"));
    runOnceOnly(state, store);
}
BENCHMARK(BM_Run999OnceOnlyTasks_Sqlite)->Unit(benchmark::kMillisecond);

void BM_Run999OnceOnlyTasks_Memory(benchmark::State& state) {
    MemoryStore store;
    runOnceOnly(state, store);
}
BENCHMARK(BM_Run999OnceOnlyTasks_Memory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
