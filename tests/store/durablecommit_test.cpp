// A durable commit is on disk when it returns, and so is every commit before
// it; an ordinary one is not yet (WAL with synchronous=NORMAL), which keeps
// every other write of the program fast. The power is cut by a test VFS that
// throws away everything that was not synced.
#include "fakes/powercutvfs.h"
#include "store/sqlitestore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kApp = QStringLiteral("StartUp");
const QString kSection = QStringLiteral("Sequence");

class DurableCommit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        { SqliteStore created(path()); }
        vfs.forget();
    }
    QString path() const { return dir.path() + QStringLiteral("/settings.db"); }
    // Cuts the power before the store closes (its checkpoint would make
    // everything durable), then reboots.
    void cutBeforeClosing(std::unique_ptr<SqliteStore> store) {
        power.cutAt(1);
        store.reset();
        power.restore();
        vfs.reboot();
    }

    testing::PowerLine power;
    testing::CutVfs vfs{power};
    QTemporaryDir dir;
};

TEST_F(DurableCommit, SurvivesAPowerCutWithEveryCommitBeforeIt) {
    auto store = std::make_unique<SqliteStore>(path());
    store->transaction([&] { store->write(kApp, kSection, "Before", "1"); });
    store->durableTransaction([&] { store->write(kApp, kSection, "Durable", "2"); });
    store->transaction([&] { store->write(kApp, kSection, "After", "3"); });

    cutBeforeClosing(std::move(store));

    const SqliteStore after(path());
    EXPECT_EQ(after.read(kApp, kSection, "Before"), "1");
    EXPECT_EQ(after.read(kApp, kSection, "Durable"), "2");
    // The commits after it are fast again: not yet on disk.
    EXPECT_EQ(after.read(kApp, kSection, "After", "<lost>"), "<lost>");
}

TEST_F(DurableCommit, NestedJoinsTheOuterTransaction) {
    auto store = std::make_unique<SqliteStore>(path());
    store->durableTransaction([&] {
        store->write(kApp, kSection, "Outer", "1");
        store->durableTransaction([&] { store->write(kApp, kSection, "Inner", "2"); });
    });

    cutBeforeClosing(std::move(store));

    const SqliteStore after(path());
    EXPECT_EQ(after.read(kApp, kSection, "Outer"), "1");
    EXPECT_EQ(after.read(kApp, kSection, "Inner"), "2");
}

}  // namespace
}  // namespace velmora
