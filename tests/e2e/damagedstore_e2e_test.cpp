// ctest-timeout: 300
// A store that was sound at the last logon is damaged before the next one:
// cut short after a checkpoint, overwritten with random bytes, or replaced
// by another program's SQLite file. The real program's /run starts the tasks
// of the copy the last logon left, says so in one error line in the journal
// naming both files, and leaves the store file byte for byte as it found it.
// The main window, under openbox, asks what to do; each answer keeps the
// file under another name.
#include "casename.h"
#include "desktopsession.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "storedamage.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

namespace velmora {
namespace {

using testing::Finished;

enum class Fault { Truncated, RandomBytes, AnotherProgramsFile };

struct FaultCase {
    const char* name;
    Fault fault;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedStoreE2E : public ::testing::TestWithParam<FaultCase> {
protected:
    DamagedStoreE2E() : env(testing::privateFolders(root.path(), {QStringLiteral("work")})) {
        env.remove(QStringLiteral("JOURNAL_STREAM"));
    }

    QString storePath() const { return testing::storeBelow(root.filePath(QStringLiteral("config"))); }
    QString folder() const { return QFileInfo(storePath()).absolutePath(); }
    QString work(const QString& name) const { return root.filePath(QStringLiteral("work/") + name); }
    QStringList evidence() const { return testing::linesOf(work(QStringLiteral("evidence"))); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Tasks that each leave their name in the evidence file and wait for
    // their program, so that the evidence is complete when the run ends.
    void seed(const QStringList& names) {
        SqliteStore store(storePath());
        store.transaction([&] {
            for (int n = 1; n <= int(names.size()); ++n) {
                const QString script = work(names[n - 1] + QStringLiteral(".sh"));
                ASSERT_TRUE(testing::writeMarker(script, names[n - 1], work(QStringLiteral("evidence"))));
                writeTask(store, n,
                          {names[n - 1], script, QStringLiteral("0"), QStringLiteral("ABCDEFG"),
                           QStringLiteral("*")});
            }
        });
    }

    // A logon run whose standard error is the journal, as under systemd:
    // each line carries its priority.
    Finished logon() {
        const QString errFile = work(QStringLiteral("stderr"));
        EXPECT_TRUE(testing::writeFile(errFile, "", false));
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(errFile).constData(), &st), 0);
        QProcessEnvironment with = env;
        with.insert(QStringLiteral("JOURNAL_STREAM"),
                    QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)));
        Finished f = testing::runToEnd(
            QStringLiteral(VELMORA_BINARY),
            {QStringLiteral("/run"), QStringLiteral("/nodisp"), QStringLiteral("/skwait=0")}, with, 30000,
            errFile);
        f.err = QString::fromUtf8(testing::readBytes(errFile));
        return f;
    }

    void breakStore(Fault fault) {
        switch (fault) {
        case Fault::Truncated: {
            // As `head -c 3000 settings.db > x && mv x settings.db`.
            const QByteArray head = testing::readBytes(storePath()).left(3000);
            ASSERT_TRUE(testing::writeFile(storePath(), head, false));
            break;
        }
        case Fault::RandomBytes:
            ASSERT_TRUE(testing::damageStore(storePath(), testing::Damage::RandomBytes));
            break;
        case Fault::AnotherProgramsFile:
            ASSERT_TRUE(QFile::remove(storePath()));
            ASSERT_TRUE(testing::writeDatabase(storePath(),
                                               "PRAGMA application_id=1234; CREATE TABLE places(url TEXT); "
                                               "INSERT INTO places VALUES('https://example.org');"));
            break;
        }
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_P(DamagedStoreE2E, TheLogonStartsTheTasksOfTheLastGoodCopyAndSaysSo) {
    seed({QStringLiteral("Mail"), QStringLiteral("Chat"), QStringLiteral("Notes")});
    const Finished sound = logon();
    ASSERT_EQ(sound.exitCode, 0) << sound.err.toStdString();
    ASSERT_EQ(evidence(),
              (QStringList{QStringLiteral("Mail"), QStringLiteral("Chat"), QStringLiteral("Notes")}));
    const QString copy = storePath() + QStringLiteral(".last-good");
    ASSERT_EQ(files(), (QStringList{QStringLiteral("settings.db"), QStringLiteral("settings.db.last-good")}))
        << "the store was checkpointed and closed, and its copy kept";

    // Changed after the copy: the copy holds the list of the last logon.
    { SqliteStore(storePath()).write(kApp, kSequence, QStringLiteral("Desc003"), QStringLiteral("")); }
    breakStore(GetParam().fault);
    const QByteArray broken = testing::readBytes(storePath());
    ASSERT_FALSE(broken.isEmpty());
    ASSERT_TRUE(QFile::remove(work(QStringLiteral("evidence"))));

    const Finished rescued = logon();
    EXPECT_EQ(rescued.exitCode, 0) << rescued.err.toStdString();
    EXPECT_EQ(evidence(),
              (QStringList{QStringLiteral("Mail"), QStringLiteral("Chat"), QStringLiteral("Notes")}));
    QStringList said;
    for (const QString& line : rescued.errLines())
        if (!line.contains(QStringLiteral("velmora: task "))) said.append(line);
    ASSERT_EQ(said.size(), 1) << rescued.err.toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("<3>velmora: "))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(storePath() + QStringLiteral(":"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(copy)) << said[0].toStdString();

    EXPECT_EQ(testing::readBytes(storePath()), broken);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("settings.db"), QStringLiteral("settings.db.last-good")}));

    // The preview shows what the logon starts, and says why.
    const Finished preview =
        testing::runToEnd(QStringLiteral(VELMORA_BINARY), {QStringLiteral("--preview")}, env, 30000);
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("\"Notes\""))) << preview.out.toStdString();
    EXPECT_TRUE(preview.err.contains(copy)) << preview.err.toStdString();
    EXPECT_EQ(testing::readBytes(storePath()), broken);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedStoreE2E,
                         ::testing::Values(FaultCase{"Truncated", Fault::Truncated},
                                           FaultCase{"RandomBytes", Fault::RandomBytes},
                                           FaultCase{"AnotherProgramsFile", Fault::AnotherProgramsFile}),
                         velmora::testing::caseName);

// With no copy to start from, the logon says plainly that nothing can start,
// and why.
TEST(DamagedStoreWithoutCopyE2E, TheLogonSaysThatNoTaskCanStartAndWhy) {
    QTemporaryDir root;
    QProcessEnvironment env = testing::privateFolders(root.path());
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    const QString store = testing::storeBelow(root.filePath(QStringLiteral("config")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).absolutePath()));
    ASSERT_TRUE(testing::writeFile(store, QByteArray(16 * 1024, '\x5a'), false));
    const Finished o = testing::runToEnd(
        QStringLiteral(VELMORA_BINARY),
        {QStringLiteral("/run"), QStringLiteral("/nodisp"), QStringLiteral("/skwait=0")}, env, 30000);
    EXPECT_EQ(o.exitCode, 1);
    ASSERT_EQ(o.errLines().size(), 1) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(store)) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("No task can be started"))) << o.err.toStdString();
    EXPECT_EQ(testing::readBytes(store), QByteArray(16 * 1024, '\x5a'));
}

// --- the main window ---------------------------------------------------------------

enum class Answer { LastGoodCopy, EmptyList, Cancel };

struct WindowCase {
    const char* name;
    Fault fault;
    Answer answer;
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedStoreWindow : public testing::OpenboxWindowTest,
                           public ::testing::WithParamInterface<WindowCase> {
protected:
    QString folder() const { return QFileInfo(storePath()).absolutePath(); }
    QStringList keptFiles() const {
        return QDir(folder()).entryList(
            {QStringLiteral("settings.db.damaged-*"), QStringLiteral("settings.db.not-velmora-*")},
            QDir::Files);
    }
    QStringList descriptions() const {
        SqliteStore store(storePath(), StoreAccess::ReadOnly);
        QStringList out;
        for (int n = 1; n <= taskCount(store); ++n) out.append(readTask(store, n).desc);
        return out;
    }
};

TEST_P(DamagedStoreWindow, EachAnswerKeepsTheFileAndOpensTheListChosen) {
    const WindowCase& c = GetParam();
    {
        SqliteStore store(storePath());
        for (int n = 1; n <= 2; ++n)
            writeTask(store, n,
                      {n == 1 ? QStringLiteral("Mail") : QStringLiteral("Chat"), QStringLiteral("true"),
                       QStringLiteral("DW"), QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    }
    const Finished logon = testing::runToEnd(
        QStringLiteral(VELMORA_BINARY),
        {QStringLiteral("/run"), QStringLiteral("/nodisp"), QStringLiteral("/skwait=0")}, env, 30000);
    ASSERT_EQ(logon.exitCode, 0) << logon.err.toStdString();
    ASSERT_TRUE(QFile::exists(storePath() + QStringLiteral(".last-good")));

    switch (c.fault) {
    case Fault::Truncated:
        ASSERT_TRUE(testing::writeFile(storePath(), testing::readBytes(storePath()).left(3000), false));
        break;
    case Fault::RandomBytes:
        ASSERT_TRUE(testing::damageStore(storePath(), testing::Damage::RandomBytes));
        break;
    case Fault::AnotherProgramsFile:
        ASSERT_TRUE(QFile::remove(storePath()));
        ASSERT_TRUE(testing::writeDatabase(storePath(), "CREATE TABLE places(url TEXT);"));
        break;
    }
    const QByteArray broken = testing::readBytes(storePath());

    app = velmora({});
    const QString question = desktop->waitForWindow(kTitle);
    ASSERT_FALSE(question.isEmpty()) << "nothing was asked\n" << said();
    ASSERT_TRUE(desktop->becomesActive(question)) << said();
    if (c.answer == Answer::Cancel) {
        ASSERT_TRUE(desktop->keys({QStringLiteral("Escape")}));
        ASSERT_TRUE(app->waitForFinished(10000)) << "Cancel did not end the program";
        EXPECT_EQ(app->exitCode(), 1);
        EXPECT_EQ(testing::readBytes(storePath()), broken);
        EXPECT_TRUE(keptFiles().isEmpty());
        return;
    }
    ASSERT_TRUE(desktop->keys(
        {c.answer == Answer::LastGoodCopy ? QStringLiteral("alt+g") : QStringLiteral("alt+e")}));
    main = desktop->waitForWindow(kTitle, {question});
    ASSERT_FALSE(main.isEmpty()) << "the main window did not open\n" << said();
    ASSERT_TRUE(desktop->becomesActive(main)) << said();
    ASSERT_TRUE(desktop->keys({QStringLiteral("alt+x")}));
    ASSERT_TRUE(app->waitForFinished(10000)) << "Alt+X did not end the program";
    EXPECT_EQ(app->exitCode(), 0) << said();

    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_EQ(testing::readBytes(folder() + QLatin1Char('/') + kept[0]), broken);
    const QStringList expected = c.answer == Answer::LastGoodCopy
                                     ? QStringList{QStringLiteral("Mail"), QStringLiteral("Chat")}
                                     : QStringList();
    EXPECT_EQ(descriptions(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DamagedStoreWindow,
    ::testing::Values(WindowCase{"TruncatedBackToTheCopy", Fault::Truncated, Answer::LastGoodCopy},
                      WindowCase{"RandomBytesEmptyList", Fault::RandomBytes, Answer::EmptyList},
                      WindowCase{"AnotherProgramsFileBackToTheCopy", Fault::AnotherProgramsFile,
                                 Answer::LastGoodCopy},
                      WindowCase{"TruncatedCancel", Fault::Truncated, Answer::Cancel}),
    velmora::testing::caseName);

}  // namespace
}  // namespace velmora
