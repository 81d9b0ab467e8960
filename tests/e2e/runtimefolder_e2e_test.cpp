// ctest-timeout: 180
// XDG_RUNTIME_DIR names a folder the user cannot write: the real program
// keeps one instance all the same, with its lock and its socket in the
// settings folder. A second logon run while the first goes on starts
// nothing, and a second start of the main window reaches the open one and
// ends. Root may write any folder, so as root the program runs as an
// unprivileged user, from a copy that user can reach.
#include "desktopsession.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace velmora {
namespace {

using testing::Finished;

// Two logon runs, the second while the first waits for its task; then the
// main window (offscreen) and a second start of it. What the test reads
// afterwards goes to $OUT.
const char* const kTwoStarts = R"(
"$VELMORA" /run /nodisp /skwait=0 2>"$OUT/first.err" &
first=$!
i=0
while ! grep -q held "$WORK/evidence" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
"$VELMORA" /run /nodisp /skwait=0 2>"$OUT/second.err"
echo $? > "$OUT/second.code"
touch "$WORK/release"
wait $first
echo $? > "$OUT/first.code"

QT_QPA_PLATFORM=offscreen "$VELMORA" 2>"$OUT/main.err" &
main=$!
socket="$XDG_CONFIG_HOME/velmora/velmora-$(id -u).socket"
i=0
while [ ! -S "$socket" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
ls -A "$XDG_CONFIG_HOME/velmora" > "$OUT/listing"
QT_QPA_PLATFORM=offscreen timeout 15 "$VELMORA" >"$OUT/again.out" 2>"$OUT/again.err"
echo $? > "$OUT/again.code"
kill -0 $main 2>/dev/null && echo running > "$OUT/main.state"
kill $main
wait $main
ls -A "$XDG_RUNTIME_DIR" > "$OUT/runtime"
exit 0
)";

TEST(ReadOnlyRuntimeFolder, OneInstanceAllTheSame) {
    if (const auto missing = testing::missingTool({"setpriv", "timeout"}))
        GTEST_FAIL() << missing->toStdString() << " is missing (Debian package util-linux, coreutils)";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const QString& relative) { return root.filePath(relative); };
    QProcessEnvironment env = testing::privateFolders(
        root.path(), {QStringLiteral("work"), QStringLiteral("out"), QStringLiteral("bin")});
    env.remove(QStringLiteral("JOURNAL_STREAM"));

    // A task that notes each start and holds the run until the test lets it
    // go; a second run that started it would wait the same way, but not for
    // ever.
    const QString script = at(QStringLiteral("work/held.sh"));
    ASSERT_TRUE(testing::writeFile(
        script,
        QStringLiteral("#!/bin/sh\necho held >> \"%1\"\ni=0\n"
                       "while [ ! -e \"%2\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n")
            .arg(at(QStringLiteral("work/evidence")), at(QStringLiteral("work/release")))
            .toUtf8(),
        true));
    {
        SqliteStore store(testing::storeBelow(at(QStringLiteral("config"))));
        writeTask(store, 1,
                  {QStringLiteral("Held"), script, QStringLiteral("0"), QStringLiteral("ABCDEFG"),
                   QStringLiteral("*")});
    }

    const QString program = at(QStringLiteral("bin/velmora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BINARY), program));
    QStringList command;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        const Finished owned = testing::runToEnd(
            QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), root.path()}, env);
        ASSERT_EQ(owned.exitCode, 0) << owned.err.toStdString();
        command = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                   QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0500), 0);

    QProcessEnvironment with = env;
    with.insert(QStringLiteral("VELMORA"), program);
    with.insert(QStringLiteral("OUT"), at(QStringLiteral("out")));
    with.insert(QStringLiteral("WORK"), at(QStringLiteral("work")));
    command << QStringLiteral("sh") << QStringLiteral("-c") << QString::fromUtf8(kTwoStarts);
    const Finished run = testing::runToEnd(command.takeFirst(), command, with, 120000);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto out = [&](const char* name) {
        return QString::fromUtf8(testing::readBytes(at(QStringLiteral("out/")) + QLatin1String(name)))
            .trimmed();
    };

    // The logon runs: the task started once, the second run ended silently.
    EXPECT_EQ(testing::linesOf(at(QStringLiteral("work/evidence"))), QStringList{QStringLiteral("held")})
        << "first: " << out("first.err").toStdString() << "\nsecond: " << out("second.err").toStdString();
    EXPECT_EQ(out("second.code"), QStringLiteral("0"));
    EXPECT_EQ(out("second.err"), QString());
    EXPECT_EQ(out("first.code"), QStringLiteral("0"));
    EXPECT_FALSE(out("first.err").contains(QStringLiteral("check for another instance")))
        << out("first.err").toStdString();

    // The main window listens beside the settings, and a second start
    // reaches it and ends at once instead of opening a window of its own.
    const QStringList listing = out("listing").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(listing.contains(QStringLiteral("velmora.lock"))) << listing.join(u' ').toStdString();
    EXPECT_EQ(listing.filter(QStringLiteral(".socket")).size(), 1) << listing.join(u' ').toStdString();
    EXPECT_EQ(out("again.code"), QStringLiteral("0")) << out("again.err").toStdString();
    EXPECT_EQ(out("again.err"), QString());
    EXPECT_EQ(out("main.state"), QStringLiteral("running")) << out("main.err").toStdString();
    EXPECT_EQ(out("runtime"), QString()) << "nothing was made in the read-only runtime folder";
}

}  // namespace
}  // namespace velmora
