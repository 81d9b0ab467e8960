// ctest-timeout: 120
// A task whose description is 50 MB, put into the store by something other
// than the task editor: the real program's logon run skips that task with
// one short error line in the journal, starts the rest of the list, and
// leaves the value stored as it was; the preview's lines stay short too.
#include "desktopsession.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace velmora {
namespace {

using testing::Finished;

TEST(LargeValueE2E, TheTaskIsSkippedWithOneShortLineAndTheRestStarts) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const QString& relative) { return root.filePath(relative); };
    QProcessEnvironment env = testing::privateFolders(root.path(), {QStringLiteral("work")});
    const QString evidence = at(QStringLiteral("work/evidence"));
    const QString huge(50 * 1024 * 1024, u'x');
    {
        SqliteStore store(testing::storeBelow(at(QStringLiteral("config"))));
        for (int n = 1; n <= 2; ++n) {
            const QString word = n == 1 ? QStringLiteral("huge") : QStringLiteral("next");
            const QString script = at(QStringLiteral("work/%1.sh").arg(word));
            ASSERT_TRUE(testing::writeMarker(script, word, evidence));
            writeTask(store, n,
                      {n == 1 ? huge : word, script, QStringLiteral("0"), QStringLiteral("ABCDEFG"),
                       QStringLiteral("*")});
        }
    }

    // Standard error is the journal: a file whose device and inode
    // JOURNAL_STREAM names, as systemd hands it over.
    const QString journal = at(QStringLiteral("journal"));
    ASSERT_TRUE(testing::writeFile(journal, {}, false));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
    env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino));

    const Finished run =
        testing::runToEnd(QStringLiteral(VELMORA_BINARY),
                          {QStringLiteral("/run"), QStringLiteral("/nodisp"), QStringLiteral("/skwait=0")},
                          env, 60000, journal);
    const QByteArray said = testing::readBytes(journal);
    EXPECT_EQ(run.exitCode, 0) << said.left(2000).toStdString();
    EXPECT_EQ(testing::linesOf(evidence), QStringList{QStringLiteral("next")});
    EXPECT_LT(said.size(), 2000) << said.left(2000).toStdString();
    const QStringList lines = QString::fromUtf8(said).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << said.left(2000).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("<3>velmora: task 1 \"xxxx"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
        "(52428800 characters)\": not started: its \"Desc\" value is too large: 52428800 characters, more "
        "than the 65536 a task value may have; it is left as stored")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("<6>velmora: task 2 \"next\": started and finished"));

    // For people the preview's line is short as well.
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    const Finished preview =
        testing::runToEnd(QStringLiteral(VELMORA_BINARY), {QStringLiteral("--preview")}, env, 60000);
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_LT(preview.out.size(), 2000) << preview.out.left(2000).toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("skipped: its \"Desc\" value is too large")))
        << preview.out.left(2000).toStdString();

    const SqliteStore store(testing::storeBelow(at(QStringLiteral("config"))), StoreAccess::ReadOnly);
    EXPECT_TRUE(readTask(store, 1).desc == huge) << "the value stays stored as it was";
}

}  // namespace
}  // namespace velmora
