// Install in steps: stopping between two entries leaves each entry either
// moved with its task or untouched, whether the steps are taken one by one
// or from the event loop by InstallRun; only a completed Install is marked.
#include "editor/installrun.h"

#include "editor/launcherlink.h"
#include "store/memorystore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velmora {
namespace {

QByteArray entry(const QByteArray& name) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n";
}

constexpr int kEntries = 6;

class InstallStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (int i = 0; i < kEntries; ++i) {
            const QString name = QStringLiteral("e%1.desktop").arg(i);
            entries.append(name);
            put(autostart(), name, entry(name.toUtf8()));
        }
    }

    QString autostart() const { return home.path() + QStringLiteral("/config/autostart"); }
    QString moved() const { return home.path() + QStringLiteral("/data/velmora/startup"); }
    QString launcherEntry() const { return autostart() + QLatin1Char('/') + kLauncherEntryName; }
    QProcessEnvironment environment() const { return testing::homeBelow(home.path()); }
    static void put(const QString& folder, const QString& name, const QByteArray& contents) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(contents), contents.size());
    }
    static QStringList names(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // Every entry is either a task whose moved file exists, or still in the
    // autostart folder, never both and never neither: the first `k` the
    // former, the rest the latter.
    void expectFirstMoved(int k) const {
        EXPECT_EQ(taskCount(store), k);
        for (int i = 0; i < kEntries; ++i) {
            const QString name = entries[i];
            const bool inList = i < k;
            EXPECT_EQ(QFileInfo::exists(moved() + QLatin1Char('/') + name), inList) << name.toStdString();
            EXPECT_EQ(QFileInfo::exists(autostart() + QLatin1Char('/') + name), !inList)
                << name.toStdString();
            if (inList) {
                EXPECT_EQ(readTask(store, i + 1).app, moved() + QLatin1Char('/') + name)
                    << name.toStdString();
            }
        }
    }

    QTemporaryDir home;
    QStringList entries;
    MemoryStore store;
    QString programFolder = home.path() + QStringLiteral("/opt/velmora");
};

// ---- the steps themselves -------------------------------------------------------

class StoppedAfter : public InstallStepsTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedAfter, KStepsMoveExactlyKEntriesAndTheRestStayUntouched) {
    const int k = GetParam();
    StartUpTransfer transfer(store, environment(), programFolder);
    ASSERT_TRUE(transfer.begin()) << transfer.result().error.toStdString();
    EXPECT_EQ(transfer.result().entryCount, kEntries);
    for (int i = 0; i < k; ++i) ASSERT_TRUE(transfer.moveNext());

    const TransferResult r = transfer.end();

    expectFirstMoved(k);
    EXPECT_EQ(r.moved.size(), k);
    EXPECT_EQ(r.entriesDone, k);
    EXPECT_EQ(r.cancelled, k < kEntries);
    EXPECT_EQ(r.notReached, entries.mid(k));
    EXPECT_EQ(r.succeeded(), k == kEntries);
    EXPECT_FALSE(store.contains(kApp, kSequence, kInstalled)) << "the transfer alone never marks it";
}

INSTANTIATE_TEST_SUITE_P(Steps, StoppedAfter, ::testing::Values(1, 2, kEntries - 1, kEntries),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kEntries ? std::string("AllOfThem")
                                                           : "After" + std::to_string(info.param);
                         });

TEST_F(InstallStepsTest, StoppedBeforeAnyEntryMovedTakesItsLauncherEntryOutAgain) {
    StartUpTransfer transfer(store, environment(), programFolder);
    ASSERT_TRUE(transfer.begin());
    ASSERT_TRUE(QFileInfo::exists(launcherEntry())) << "in place before the first entry";

    const TransferResult r = transfer.end();

    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.launcherEntryWithdrawn);
    EXPECT_EQ(names(autostart()), entries);
    EXPECT_EQ(store.size(), 0);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(moved()).path())) << "Velmora's data folder held nothing";
    const QString summary = transferSummary(r);
    EXPECT_TRUE(summary.startsWith("Install was cancelled before the first entry.")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("Velmora's own entry, which starts")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("taken out of " + autostart() + " again")) << summary.toStdString();
}

TEST_F(InstallStepsTest, TheLauncherEntryStaysWhenAnEarlierInstallMovedEntries) {
    // One moved before, still started by its task only through the entry.
    put(moved(), "old.desktop", entry("Old"));
    writeTask(store, 1, {"Old", moved() + "/old.desktop", "DW", "ABCDEFG", "*"});
    StartUpTransfer transfer(store, environment(), programFolder);
    ASSERT_TRUE(transfer.begin());

    const TransferResult r = transfer.end();

    EXPECT_FALSE(r.launcherEntryWithdrawn);
    EXPECT_TRUE(QFileInfo::exists(launcherEntry()));
}

TEST_F(InstallStepsTest, TheLauncherEntryStaysOnceAnEntryMoved) {
    StartUpTransfer transfer(store, environment(), programFolder);
    ASSERT_TRUE(transfer.begin());
    ASSERT_TRUE(transfer.moveNext());

    const TransferResult r = transfer.end();

    EXPECT_FALSE(r.launcherEntryWithdrawn);
    EXPECT_TRUE(QFileInfo::exists(launcherEntry()));
    const QString summary = transferSummary(r);
    EXPECT_TRUE(summary.startsWith("Install was cancelled after entry 1 of 6.")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Not reached, these stay in " + autostart() +
                                 " and start from there as before:\n" + entries.mid(1).join('\n')))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith("Install stays available to move the rest.")) << summary.toStdString();
    EXPECT_FALSE(summaryWarns(r)) << "stopping was the user's choice, not a failure";
}

// ---- on the event loop ---------------------------------------------------------------

class InstallRunTest : public InstallStepsTest {
protected:
    // Runs Install from the event loop to its end, cancelled from the
    // progress signal once `cancelAt` entries are done (-1: never). The text
    // that finished() gave.
    QString run(InstallRun& install, int cancelAt = -1) {
        QString failure = QStringLiteral("<not finished>");
        QObject::connect(&install, &InstallRun::progress, [&](int done, int total) {
            progress.push_back({done, total});
            if (done == cancelAt) install.cancel();
        });
        QObject::connect(&install, &InstallRun::finished, [&](const QString& why) {
            failure = why;
            ++finishes;
            QCoreApplication::quit();
        });
        install.start();
        if (finishes == 0) QCoreApplication::exec();
        return failure;
    }

    int argc = 1;
    char arg0[16] = "installrun_test";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    std::vector<std::pair<int, int>> progress;
    int finishes = 0;
};

TEST_F(InstallRunTest, EachEntryIsOneStepOfTheLoopAndACompleteRunIsMarkedInstalled) {
    StartUpTransfer transfer(store, environment(), programFolder);
    InstallRun install(store, transfer);
    // Queued after the first entry: it runs before the last one only if the
    // loop turns between entries.
    int seen = -1;
    QObject::connect(&install, &InstallRun::progress, [&](int done, int) {
        if (done == 1) QTimer::singleShot(0, &app, [&] { seen = int(taskCount(store)); });
    });

    EXPECT_EQ(run(install), QString());

    EXPECT_EQ(finishes, 1);
    EXPECT_GE(seen, 1);
    EXPECT_LT(seen, kEntries) << "the entries moved without the loop turning in between";
    expectFirstMoved(kEntries);
    ASSERT_EQ(progress.size(), size_t(kEntries + 1));
    for (int i = 0; i <= kEntries; ++i) EXPECT_EQ(progress[i], std::make_pair(i, kEntries));
    EXPECT_TRUE(install.installed());
    EXPECT_EQ(store.read(kApp, kSequence, kInstalled), "yes");
    EXPECT_FALSE(install.result().cancelled);
}

class CancelledAt : public InstallRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(CancelledAt, StopsBetweenEntriesWithExactlyKMovedAndIsNotMarked) {
    const int k = GetParam();
    StartUpTransfer transfer(store, environment(), programFolder);
    InstallRun install(store, transfer);

    EXPECT_EQ(run(install, k), QString());

    EXPECT_EQ(finishes, 1);
    expectFirstMoved(k);
    EXPECT_EQ(progress.back(), std::make_pair(k, kEntries)) << "no entry after Cancel";
    EXPECT_FALSE(install.running());
    EXPECT_FALSE(install.installed());
    EXPECT_FALSE(store.contains(kApp, kSequence, kInstalled));
    EXPECT_TRUE(install.result().cancelled);
    EXPECT_EQ(install.result().notReached, entries.mid(k));
}

INSTANTIATE_TEST_SUITE_P(Entries, CancelledAt, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "After" + std::to_string(info.param);
                         });

TEST_F(InstallRunTest, ARunThatCannotBeginEndsFromTheLoopWithItsReason) {
    StartUpTransfer transfer(store, QProcessEnvironment(), programFolder);
    InstallRun install(store, transfer);

    EXPECT_EQ(run(install), QString());

    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(install.installed());
    EXPECT_EQ(install.result().error, "Unable to find the autostart folder.\nNothing has been moved.");
    EXPECT_EQ(names(autostart()), entries);
}

}  // namespace
}  // namespace velmora
