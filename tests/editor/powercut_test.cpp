// ctest-timeout: 300
// Install and /UNINSTALL over several entries, with the power cut at every
// step in turn: every write and sync of the entries' files and folders, and
// of the store, is a step, and at the reboot whatever was not synced is
// gone. After each cut every entry still starts at logon exactly once: from
// the autostart folder, or as a task whose file is whole (with the
// launcher's entry in place to start it); no task starts a moved file that
// is gone; "Installed" says yes only when everything moved; and Install or
// /UNINSTALL run once more completes the work.
#include "fakes/powercut.h"
#include "desktop/autostart.h"
#include "editor/transfer.h"
#include "fakes/powercutvfs.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

#include <unistd.h>

namespace velmora {
namespace {

using testing::CutFileOperations;
using testing::CutVfs;
using testing::PowerLine;

// A plain entry, a link, one that masks a system-wide entry of its name
// (a stub takes its place), and a delayed one whose task makes the one
// before it wait.
const QStringList kNames = {"a.desktop", "b link.desktop", "c.desktop", "d.desktop"};
constexpr int kLink = 1;
constexpr int kMasking = 2;
constexpr int kDelayed = 3;
const TaskRecord kOwnTask{"Mine", "/usr/bin/true", "DW", "ABCDEFG", "*"};

QByteArray entryText(int i) {
    return "[Desktop Entry]\nType=Application\nName=Entry " + QByteArray::number(i) + "\nExec=true\n" +
           (i == kDelayed ? "X-GNOME-Autostart-Delay=5\n" : "");
}

QString integrityOf(const QString& path) {
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    if (result.isEmpty()) result = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return result;
}

class PowerCut : public ::testing::Test {
protected:
    PowerLine power;
    CutFileOperations files{power};
    CutVfs vfs{power};
    std::unique_ptr<QTemporaryDir> home;

    QString root() const { return home->path(); }
    QString autostart() const { return root() + "/config/autostart"; }
    QString moved() const { return root() + "/data/velmora/startup"; }
    QString storePath() const { return root() + "/config/velmora/settings.db"; }
    QString launcherEntry() const { return autostart() + '/' + kLauncherEntryName; }
    QString linkTarget(int i) const { return root() + "/apps/" + kNames[i]; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env;
        env.insert("HOME", root() + "/home");
        env.insert("XDG_CONFIG_HOME", root() + "/config");
        env.insert("XDG_DATA_HOME", root() + "/data");
        env.insert("XDG_CONFIG_DIRS", root() + "/sys");
        env.insert("PATH", "/usr/bin:/bin");
        return env;
    }

    static void put(const QString& path, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }

    // A fresh home with the entries and a task of the user's own, all of it
    // on disk: the power was on long before.
    void prepare() {
        home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home->isValid());
        for (int i = 0; i < kNames.size(); ++i) {
            if (i == kLink) {
                put(linkTarget(i), entryText(i));
                ASSERT_TRUE(QDir().mkpath(autostart()));
                ASSERT_EQ(::symlink(QFile::encodeName(linkTarget(i)).constData(),
                                    QFile::encodeName(autostart() + '/' + kNames[i]).constData()),
                          0);
            } else {
                put(autostart() + '/' + kNames[i], entryText(i));
            }
        }
        put(root() + "/sys/autostart/" + kNames[kMasking], "[Desktop Entry]\nType=Application\nExec=false\n");
        {
            SqliteStore store(storePath());
            writeTask(store, 1, kOwnTask);
        }
        settle();
    }
    void settle() {
        power.restore();
        vfs.forget();
        files.forget();
    }
    void reboot() {
        power.restore();
        vfs.reboot();
        files.reboot();
    }

    using Work = std::function<void(SettingsStore&, StartUpTransfer&)>;
    static void install(SettingsStore& store, StartUpTransfer& transfer) {
        installClicked(store, transfer, {[](const QString&) { return true; }, {}, {}, {}});
    }
    static void uninstall(SettingsStore&, StartUpTransfer& transfer) { transfer.undo(); }

    // Runs `work` with the power cut at its `cut`-th step (0: never), up to
    // the store's closing. Whether the power went.
    bool run(const Work& work, int cut) {
        {
            SqliteStore store(storePath());
            StartUpTransfer transfer(store, environment(), "/opt/velmora", files);
            power.cutAt(cut);
            try {
                work(store, transfer);
            } catch (const StoreError&) {
                // What a cut during a commit says; the reboot shows what stayed.
            }
        }
        return power.off();
    }

    bool isOriginal(const QString& path, int i) const {
        const QFileInfo info(path);
        if (i == kLink) return info.isSymLink() && info.symLinkTarget() == linkTarget(i);
        QFile f(path);
        return !info.isSymLink() && f.open(QIODevice::ReadOnly) && f.readAll() == entryText(i);
    }

    // What a logon would start after the reboot. Returns how many entries
    // are moved (started by their task alone). `installing`: "Installed"
    // must not say yes before everything moved.
    int expectEachEntryStartsOnce(bool installing = false) {
        EXPECT_EQ(integrityOf(storePath()), "ok");
        SqliteStore store(storePath());
        const QList<TaskRecord> tasks = readTaskList(store);
        EXPECT_TRUE(!tasks.isEmpty() && tasks[0] == kOwnTask) << "the user's own task is gone";
        QHash<QString, int> tasksOf;
        for (const TaskRecord& task : tasks) {
            const QString path = task.app.startsWith('"') ? task.app.mid(1, task.app.size() - 2) : task.app;
            ++tasksOf[path];
            if (QFileInfo(path).path() == moved()) {
                EXPECT_TRUE(QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                    << "a task starts " << path.toStdString() << ", which is gone";
            }
        }
        const bool launcher =
            inspectAutostartFile(QFile::encodeName(launcherEntry())).kind == AutostartFile::Kind::Starts;
        int movedCount = 0;
        for (int i = 0; i < kNames.size(); ++i) {
            SCOPED_TRACE(kNames[i].toStdString());
            const QString copy = moved() + '/' + kNames[i];
            const int count = tasksOf.value(copy);
            EXPECT_LE(count, 1) << "a second task";
            if (isOriginal(autostart() + '/' + kNames[i], i)) continue;  // the desktop starts it
            ++movedCount;
            EXPECT_EQ(count, 1) << "lost: gone from the autostart folder without a task";
            EXPECT_TRUE(isOriginal(copy, i)) << "lost: its task starts a copy that is not whole";
            EXPECT_TRUE(launcher) << "lost: nothing starts the launch list at logon";
        }
        if (installing && store.read(kApp, kSequence, kInstalled) == "yes") {
            EXPECT_EQ(movedCount, kNames.size()) << "\"Installed\" before everything moved";
        }
        return movedCount;
    }

    // Cuts `work` at every step in turn, from a home that `begin` sets up;
    // checks the state after each reboot and after `complete` finishes the
    // work; returns how many cuts there were.
    int cutEverywhere(const Work& work, bool installing, const std::function<void()>& begin,
                      const std::function<void()>& complete) {
        int cut = 1;
        for (;; ++cut) {
            SCOPED_TRACE(::testing::Message() << "power cut at step " << cut);
            begin();
            const bool cutOff = run(work, cut);
            reboot();
            expectEachEntryStartsOnce(installing);
            complete();
            if (::testing::Test::HasFailure() || !cutOff) break;
        }
        return cut - 1;
    }
};

TEST_F(PowerCut, DuringInstallLosesNoEntry) {
    const int cuts = cutEverywhere(
        install, true, [&] { prepare(); },
        [&] {
            run(install, 0);
            settle();
            EXPECT_EQ(expectEachEntryStartsOnce(true), kNames.size()) << "Install again did not complete it";
            SqliteStore store(storePath());
            EXPECT_EQ(taskCount(store), 1 + kNames.size());
        });
    // Each entry is a copy, a commit and a removal, each of several steps.
    EXPECT_GE(cuts, 4 * kNames.size());
}

TEST_F(PowerCut, DuringUninstallLosesNoEntry) {
    const int cuts = cutEverywhere(
        uninstall, false,
        [&] {
            prepare();
            run(install, 0);
            settle();
            ASSERT_EQ(expectEachEntryStartsOnce(), kNames.size());
        },
        [&] {
            run(uninstall, 0);
            settle();
            EXPECT_EQ(expectEachEntryStartsOnce(), 0) << "/UNINSTALL again did not complete it";
            SqliteStore store(storePath());
            EXPECT_EQ(readTaskList(store), QList<TaskRecord>({kOwnTask}));
            EXPECT_FALSE(QFileInfo::exists(launcherEntry()));
        });
    EXPECT_GE(cuts, 3 * kNames.size());
}

}  // namespace
}  // namespace velmora
