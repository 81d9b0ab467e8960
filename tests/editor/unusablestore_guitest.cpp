// ctest-timeout: 120
// The main window opened on a damaged store, on the offscreen platform: the
// question is answered as a user would, and the window shows the list of the
// way chosen while the damaged file is kept.
#include "editor/gui/unusablestore.h"

#include "controls.h"
#include "editor/gui/mainwindow.h"
#include "editor/gui/tasklistview.h"
#include "fakes/fakeclock.h"
#include "fakes/fakelauncher.h"
#include "fakes/fakeprompts.h"
#include "store/storerescue.h"
#include "store/tasklayout.h"
#include "storedamage.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakePrompts;

namespace {

// The descriptions the main window shows for `store`, once it is up.
QStringList shownTasks(SettingsStore& store) {
    FakePrompts prompts;
    velmora::testing::FakeLauncher launcher;
    velmora::testing::FakeClock clock;
    MainWindow window(store, prompts, launcher, clock, QProcessEnvironment());
    window.load(false, QString(), QString());
    const auto* list = velmora::testing::control<TaskListView>(&window, "taskList");
    QStringList out;
    for (int row = 0; row < list->lineCount(); ++row) out.append(list->line(row)->text(1));
    window.close();
    EXPECT_EQ(prompts.calls.size(), 0u) << "the window has nothing more to ask";
    return out;
}

// The main window's question about a damaged store, answered as a user
// would: each way on keeps the damaged file and opens a store to edit.
class OpenForEditing : public ::testing::Test {
protected:
    OpenForEditing() {
        {
            SqliteStore store(path());
            writeTask(store, 1,
                      {QStringLiteral("Mail"), QStringLiteral("thunderbird"), QStringLiteral("DW"),
                       QStringLiteral("ABCDEFG"), QStringLiteral("*")});
            EXPECT_EQ(store.keepVerifiedCopy(), QString());
        }
        EXPECT_TRUE(velmora::testing::damageStore(path(), velmora::testing::Damage::Truncated));
        broken = velmora::testing::readBytes(path());
    }
    QString path() const { return dir.path() + QStringLiteral("/settings.db"); }
    QString keptAs() const { return path() + QStringLiteral(".damaged-20261211-143005"); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QByteArray broken;
    FakePrompts prompts;
    const QDateTime now{QDate(2026, 12, 11), QTime(14, 30, 5)};
};

TEST_F(OpenForEditing, TheQuestionExplainsNamesTheFileAndOffersBothWays) {
    const std::optional<OpenedStore> opened = openStoreForEditing(path(), prompts, now);
    EXPECT_FALSE(opened) << "cancelled";
    ASSERT_EQ(prompts.count(FakePrompts::Kind::Choose), 1);
    const FakePrompts::Call& asked = prompts.calls.front();
    EXPECT_TRUE(asked.text.contains(path())) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("damaged"))) << asked.text.toStdString();
    EXPECT_EQ(asked.options, (QStringList{QStringLiteral("&Go Back to the Last Good Copy"),
                                          QStringLiteral("Start with an &Empty List")}));
    // Cancel leaves everything as it was.
    EXPECT_EQ(velmora::testing::readBytes(path()), broken);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("settings.db"), QStringLiteral("settings.db.last-good")}));
}

TEST_F(OpenForEditing, GoingBackToTheCopyBringsItsListAndKeepsTheDamagedFile) {
    prompts.picks = {0};
    const std::optional<OpenedStore> opened = openStoreForEditing(path(), prompts, now);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->store->writable());
    EXPECT_EQ(shownTasks(*opened->store), QStringList{QStringLiteral("Mail")});
    EXPECT_EQ(velmora::testing::readBytes(keptAs()), broken);
    EXPECT_EQ(prompts.calls.size(), 1u) << "nothing more to answer";
}

TEST_F(OpenForEditing, StartingWithAnEmptyListKeepsTheDamagedFile) {
    prompts.picks = {1};
    const std::optional<OpenedStore> opened = openStoreForEditing(path(), prompts, now);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->store->writable());
    EXPECT_EQ(shownTasks(*opened->store), QStringList());
    EXPECT_EQ(velmora::testing::readBytes(keptAs()), broken);
}

TEST_F(OpenForEditing, AStoreThatCannotBeOpenedForOtherReasonsIsReportedAsBefore) {
    EXPECT_FALSE(openStoreForEditing(QString(), prompts, now));
    EXPECT_EQ(prompts.count(FakePrompts::Kind::Choose), 0);
    EXPECT_EQ(prompts.count(FakePrompts::Kind::Error), 1);
}

}  // namespace
