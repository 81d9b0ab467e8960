#include "store/storerescue.h"

#include "casename.h"
#include "store/tasklayout.h"
#include "storedamage.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;
using velmora::testing::Damage;
using velmora::testing::readBytes;

namespace {

enum class Fault { Truncated, RandomBytes, PageOverwritten, AnotherProgramsFile };

struct FaultCase {
    const char* name;
    Fault fault;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

const auto kFaults =
    ::testing::Values(FaultCase{"Truncated", Fault::Truncated}, FaultCase{"RandomBytes", Fault::RandomBytes},
                      FaultCase{"PageOverwritten", Fault::PageOverwritten},
                      FaultCase{"AnotherProgramsFile", Fault::AnotherProgramsFile});

class StoreRescueTest : public ::testing::Test {
protected:
    QString path() const { return dir.path() + QStringLiteral("/velmora/settings.db"); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A store of `tasks` tasks, closed; with `copy` its verified copy too.
    void storeWith(const QStringList& tasks, bool copy) {
        SqliteStore store(path());
        store.transaction([&] {
            for (int n = 1; n <= 60; ++n)
                writeTask(store, n,
                          {n <= tasks.size() ? tasks[n - 1] : QStringLiteral("Task %1").arg(n),
                           QStringLiteral("/usr/bin/program-%1 --option").arg(n), QStringLiteral("DW"),
                           QStringLiteral("ABCDEFG"), QStringLiteral("*")});
        });
        if (copy) {
            ASSERT_EQ(store.keepVerifiedCopy(), QString());
        }
    }
    void breakStore(Fault fault) {
        if (fault == Fault::AnotherProgramsFile) {
            ASSERT_TRUE(QFile::remove(path()));
            ASSERT_TRUE(velmora::testing::writeDatabase(
                path(), "CREATE TABLE places(url TEXT); INSERT INTO places VALUES('https://example.org');"));
            return;
        }
        const Damage damage = fault == Fault::Truncated     ? Damage::Truncated
                              : fault == Fault::RandomBytes ? Damage::RandomBytes
                                                            : Damage::PageOverwritten;
        ASSERT_TRUE(velmora::testing::damageStore(path(), damage));
    }

    QTemporaryDir dir;
    const QDateTime now{QDate(2026, 12, 11), QTime(14, 30, 5)};
};

class UnusableAtLogon : public StoreRescueTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UnusableAtLogon, TheLastGoodCopyStandsInReadOnlyAndTheFileKeepsEveryByte) {
    storeWith({QStringLiteral("Mail"), QStringLiteral("Chat")}, true);
    breakStore(GetParam().fault);
    const QByteArray broken = readBytes(path());
    const QStringList before = files();
    {
        const OpenedStore opened = openStoreForLogon(path());
        ASSERT_TRUE(opened.store);
        EXPECT_FALSE(opened.store->writable());
        EXPECT_EQ(readTask(*opened.store, 2).desc, QStringLiteral("Chat"));
        EXPECT_TRUE(opened.copyInstead.contains(path() + QStringLiteral(" ")))
            << opened.copyInstead.toStdString();
        EXPECT_TRUE(opened.copyInstead.contains(verifiedCopyPath(path())))
            << opened.copyInstead.toStdString();
        EXPECT_FALSE(opened.copyInstead.contains(QLatin1Char('\n')));
    }
    EXPECT_EQ(readBytes(path()), broken);
    EXPECT_EQ(files(), before);
}

TEST_P(UnusableAtLogon, WithoutACopyNothingStartsAndTheMessageSaysWhy) {
    storeWith({QStringLiteral("Mail")}, false);
    breakStore(GetParam().fault);
    const QByteArray broken = readBytes(path());
    try {
        openStoreForLogon(path());
        ADD_FAILURE() << "opened an unusable store";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text().contains(path())) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("No task can be started"))) << e.what();
    }
    EXPECT_EQ(readBytes(path()), broken);
    EXPECT_EQ(files(), QStringList{QStringLiteral("settings.db")});
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableAtLogon, kFaults, velmora::testing::caseName);

TEST_F(StoreRescueTest, ASoundStoreIsUsedItselfAtLogon) {
    storeWith({QStringLiteral("Mail")}, true);
    const OpenedStore opened = openStoreForLogon(path());
    EXPECT_TRUE(opened.store->writable());
    EXPECT_TRUE(opened.copyInstead.isEmpty());
}

TEST_F(StoreRescueTest, ACopyThatIsDamagedTooIsNamedInTheMessage) {
    storeWith({QStringLiteral("Mail")}, true);
    breakStore(Fault::RandomBytes);
    ASSERT_TRUE(velmora::testing::damageStore(verifiedCopyPath(path()), Damage::Truncated));
    try {
        openStoreForLogon(path());
        ADD_FAILURE() << "opened a damaged copy";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("No task can be started"))) << e.what();
        EXPECT_TRUE(e.text().contains(verifiedCopyPath(path()))) << e.what();
    }
}

// --- the main window's two ways on --------------------------------------------

UnusableStoreError unusable(const QString& path) {
    try {
        SqliteStore store(path);
    } catch (const UnusableStoreError& e) {
        return e;
    }
    ADD_FAILURE() << "the store opened";
    return UnusableStoreError(StoreFault::Damaged, QString());
}

TEST_F(StoreRescueTest, TheOfferNamesTheFileAndWhereItIsKept) {
    storeWith({QStringLiteral("Mail")}, true);
    breakStore(Fault::Truncated);
    const RescueOffer offer = rescueOffer(path(), unusable(path()), now);
    EXPECT_EQ(offer.keptAs, path() + QStringLiteral(".damaged-20261211-143005"));
    EXPECT_TRUE(offer.question.contains(path())) << offer.question.toStdString();
    EXPECT_TRUE(offer.question.contains(QStringLiteral("settings.db.damaged-20261211-143005")))
        << offer.question.toStdString();
    EXPECT_TRUE(offer.question.contains(QStringLiteral("is damaged"))) << offer.question.toStdString();
    EXPECT_EQ(offer.rescues, (QList<StoreRescue>{StoreRescue::LastGoodCopy, StoreRescue::EmptyList}));
    EXPECT_EQ(offer.choices.size(), 2);

    // A name in use is never taken.
    ASSERT_TRUE(velmora::testing::writeFile(offer.keptAs + QStringLiteral("-wal"), "x", false));
    EXPECT_EQ(rescueOffer(path(), unusable(path()), now).keptAs,
              path() + QStringLiteral(".damaged-20261211-143005-2"));
}

TEST_F(StoreRescueTest, WithoutACopyOnlyAnEmptyListIsOffered) {
    storeWith({QStringLiteral("Mail")}, false);
    breakStore(Fault::AnotherProgramsFile);
    const RescueOffer offer = rescueOffer(path(), unusable(path()), now);
    EXPECT_EQ(offer.keptAs, path() + QStringLiteral(".not-velmora-20261211-143005"));
    EXPECT_TRUE(offer.question.contains(QStringLiteral("another program"))) << offer.question.toStdString();
    EXPECT_TRUE(offer.question.contains(QStringLiteral("no good copy"))) << offer.question.toStdString();
    EXPECT_EQ(offer.rescues, QList<StoreRescue>{StoreRescue::EmptyList});
    EXPECT_EQ(offer.choices.size(), 1);
}

struct RescueCase {
    const char* name;
    StoreRescue rescue;
    QStringList tasks;  // what the store holds afterwards
    friend void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.name; }
};

class Rescue : public StoreRescueTest, public ::testing::WithParamInterface<RescueCase> {};

TEST_P(Rescue, KeepsTheFileWithItsLogUnderAnotherNameAndOpensAWritableStore) {
    storeWith({QStringLiteral("Mail"), QStringLiteral("Chat")}, true);
    breakStore(Fault::RandomBytes);
    // A log beside the file goes with it: left behind, it would be read into
    // the file that takes its place.
    ASSERT_TRUE(velmora::testing::writeFile(path() + QStringLiteral("-wal"), QByteArray(64, '\x17'), false));
    const QByteArray broken = readBytes(path());
    const RescueOffer offer = rescueOffer(path(), unusable(path()), now);
    {
        const OpenedStore opened = rescueStore(path(), offer.keptAs, GetParam().rescue);
        ASSERT_TRUE(opened.store);
        EXPECT_TRUE(opened.store->writable());
        QStringList tasks;
        for (int n = 1; n <= taskCount(*opened.store) && n <= 2; ++n)
            tasks.append(readTask(*opened.store, n).desc);
        EXPECT_EQ(tasks, GetParam().tasks);
        opened.store->write(kApp, kSequence, kDefaultKey, QStringLiteral("b"));
    }
    EXPECT_EQ(readBytes(offer.keptAs), broken);
    EXPECT_EQ(readBytes(offer.keptAs + QStringLiteral("-wal")), QByteArray(64, '\x17'));
    EXPECT_TRUE(QFile::exists(verifiedCopyPath(path())));
    EXPECT_EQ(SqliteStore(path(), StoreAccess::ReadOnly).read(kApp, kSequence, kDefaultKey), "b");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Rescue,
    ::testing::Values(RescueCase{"LastGoodCopy", StoreRescue::LastGoodCopy, {"Mail", "Chat"}},
                      RescueCase{"EmptyList", StoreRescue::EmptyList, {}}),
    velmora::testing::caseName);

TEST_F(StoreRescueTest, TheStorePutBackIsPrivateAsTheCopy) {
    storeWith({QStringLiteral("Mail")}, true);
    breakStore(Fault::Truncated);
    const RescueOffer offer = rescueOffer(path(), unusable(path()), now);
    { rescueStore(path(), offer.keptAs, StoreRescue::LastGoodCopy); }
    EXPECT_EQ(QFile::permissions(path()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

}  // namespace
