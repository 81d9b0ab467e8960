// ctest-timeout: 240
// A logon on X11 (Xvfb with openbox) with a store that cannot be written: a
// read-only store folder or store file. The real program shows its
// selection window and its status window on the real display and starts
// every task; having said once why nothing is recorded, it writes nothing
// else about the store, and tries to save no window's place in it.
#include "casename.h"
#include "desktopsession.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace velmora {
namespace {

using testing::Finished;

struct StoreCase {
    const char* name;
    bool folder;  // the store's folder is read-only; else the store file
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class ReadOnlyStoreX11E2E : public ::testing::TestWithParam<StoreCase> {
protected:
    void SetUp() override {
        if (const auto missing = testing::missingTool({"Xvfb", "openbox", "xdotool", "wmctrl", "xmessage"}))
            GTEST_SKIP() << missing->toStdString() << " is not installed (scripts/deps.sh installs it)";
        if (const auto missing = testing::missingTool({"setpriv", "chown"}))
            GTEST_FAIL() << missing->toStdString() << " is missing (Debian package util-linux, coreutils)";
        ASSERT_TRUE(root.isValid());
        env = testing::privateFolders(
            root.path(), {QStringLiteral("work"), QStringLiteral("bin"), QStringLiteral("home")});
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("JOURNAL_STREAM"));
        desktop = std::make_unique<testing::X11Desktop>(env);
        ASSERT_FALSE(desktop->display().isEmpty()) << "no X server could be started";
        ASSERT_TRUE(desktop->startWindowManager(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}))
            << "openbox did not start";
    }
    void TearDown() override {
        testing::stop(app);
        desktop.reset();
    }

    QString at(const QString& relative) const { return root.filePath(relative); }
    QString storePath() const { return testing::storeBelow(at(QStringLiteral("config"))); }

    // Tasks that each leave their name in work/evidence; the first waits a
    // second with the status window shown, the second is once-only.
    void seed() {
        SqliteStore store(storePath());
        const QStringList names{QStringLiteral("Mail"), QStringLiteral("Once"), QStringLiteral("Chat")};
        store.transaction([&] {
            for (int n = 1; n <= int(names.size()); ++n) {
                const QString script = at(QStringLiteral("work/%1.sh").arg(names[n - 1]));
                ASSERT_TRUE(testing::writeMarker(script, names[n - 1], at(QStringLiteral("work/evidence"))));
                writeTask(
                    store, n,
                    {names[n - 1], script, n == 1 ? QStringLiteral("1") : QStringLiteral("0"),
                     n == 2 ? QStringLiteral("ABCDEFGO") : QStringLiteral("ABCDEFG"), QStringLiteral("*")});
            }
        });
    }

    QTemporaryDir root;
    QProcessEnvironment env;
    std::unique_ptr<testing::X11Desktop> desktop;
    std::unique_ptr<QProcess> app;
};

TEST_P(ReadOnlyStoreX11E2E, TheLogonShowsItsWindowsStartsEveryTaskAndSavesNoPlace) {
    seed();
    const QByteArray seeded = testing::readBytes(storePath());
    ASSERT_FALSE(seeded.isEmpty());

    // Permission bits do not bind root: the program runs as an unprivileged
    // user there, from a copy that user can reach.
    QStringList command;
    const QString program = at(QStringLiteral("bin/velmora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BINARY), program));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        const Finished owned = testing::runToEnd(
            QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), root.path()}, env);
        ASSERT_EQ(owned.exitCode, 0) << owned.err.toStdString();
        command = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                   QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    const QString target = GetParam().folder ? QFileInfo(storePath()).absolutePath() : storePath();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), GetParam().folder ? 0500 : 0400), 0);

    // The selection window waits two seconds for a letter nobody types.
    command << program << QStringLiteral("/run") << QStringLiteral("/skwait=2");
    app = testing::launch(command.takeFirst(), command, env);
    ASSERT_TRUE(app) << "velmora did not start";
    EXPECT_FALSE(desktop->waitForWindow(QStringLiteral("Velmora")).isEmpty())
        << "no window on the display: nothing here would try to save a place";
    const Finished run = testing::finish(*app, 60000);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    testing::eventually([&] { return testing::linesOf(at(QStringLiteral("work/evidence"))).size() >= 3; },
                        5000);
    QStringList ran = testing::linesOf(at(QStringLiteral("work/evidence")));
    ran.sort();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Chat"), QStringLiteral("Mail"), QStringLiteral("Once")}))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("the window position was not saved")))
        << run.err.toStdString();
    QStringList aboutTheStore;
    for (const QString& line : run.errLines())
        if (line.contains(QStringLiteral("settings.db")) || line.contains(QStringLiteral("store")))
            aboutTheStore.append(line);
    ASSERT_EQ(aboutTheStore.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(aboutTheStore[0].contains(QStringLiteral("once-only tasks cannot be marked")))
        << aboutTheStore[0].toStdString();
    EXPECT_EQ(testing::readBytes(storePath()), seeded);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadOnlyStoreX11E2E,
                         ::testing::Values(StoreCase{"ReadOnlyStoreFolder", true},
                                           StoreCase{"ReadOnlyStoreFile", false}),
                         velmora::testing::caseName);

}  // namespace
}  // namespace velmora
