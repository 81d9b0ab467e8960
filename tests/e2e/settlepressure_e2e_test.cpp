// ctest-timeout: 180
// The wait until settled with the real program, on a machine whose pressure
// the test decides: `velmora /run` runs in a mount namespace of its own in
// which a folder of the test lies over /proc/pressure, with a "cpu" and an
// "io" file of its own. The first task has one of them grow for a second and a
// half, by a share of the time that passes, and stamps when that ends; the
// second task stamps when it starts. Whatever else the machine does, the
// wait must end "settled": at the first 200 ms window where the waiting
// stays well below the limits, after the growth where it is far above them.
#include "casename.h"
#include "desktopsession.h"
#include "store/sqlitestore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

#include <unistd.h>

namespace velmora {
namespace {

using testing::Finished;

// CLOCK_REALTIME in nanoseconds, the clock of `date +%s%N` in the scripts.
qint64 nowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
constexpr qint64 kMs = 1000000;

// Lays $PRESSURE over the kernel's pressure files and runs the program at
// logon, in a mount namespace nobody else sees.
const char* const kLogon = R"(
mount --bind "$PRESSURE" /proc/pressure || exit 90
exec "$VELMORA" /run /nodisp /skwait=0
)";

QByteArray pressureText(quint64 totalUs) {
    return "some avg10=0.00 avg60=0.00 avg300=0.00 total=" + QByteArray::number(totalUs) +
           "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
}

struct PressureCase {
    const char* name;
    const char* file;  // "cpu" or "io": the one that grows; nullptr: neither
    int permille;      // how much it grows, in thousandths of the time that passes
    bool busy;         // above the limits: the wait ends only after the growth
    friend void PrintTo(const PressureCase& c, std::ostream* os) { *os << c.name; }
};

class SettlePressureE2E : public ::testing::TestWithParam<PressureCase> {
protected:
    SettlePressureE2E() : env(testing::privateFolders(root.path(), {QStringLiteral("work")})) {
        env.remove(QStringLiteral("JOURNAL_STREAM"));
    }

    QString work(const QString& name) const { return root.filePath(QStringLiteral("work/") + name); }

    QString script(const QString& name, const QString& body) {
        const QString path = work(name);
        EXPECT_TRUE(testing::writeFile(path, "#!/bin/sh\n" + body.toUtf8() + '\n', true))
            << name.toStdString();
        return path;
    }

    // In the background for 1.5 s: `file` of the pressure folder grows by
    // `permille` thousandths of the time since the start, replaced whole
    // every 20 ms so that no read finds it half written; then "busy_end"
    // gets the time.
    QString growingTask(const QString& file, int permille) {
        return script(QStringLiteral("busy.sh"),
                      QStringLiteral("(\n"
                                     "  start=$(date +%s%N)\n"
                                     "  while :; do\n"
                                     "    elapsed=$(( $(date +%s%N) - start ))\n"
                                     "    [ $elapsed -ge 1500000000 ] && break\n"
                                     "    printf 'some avg10=0.00 avg60=0.00 avg300=0.00 total=%s\\n' "
                                     "$(( elapsed / 1000 * %1 / 1000 )) > %2.new\n"
                                     "    mv -f %2.new %2\n"
                                     "    sleep 0.02\n"
                                     "  done\n"
                                     "  date +%s%N > %3\n"
                                     ") </dev/null >/dev/null 2>&1 &")
                          .arg(permille)
                          .arg(file, work(QStringLiteral("busy_end"))));
    }

    qint64 readStamp(const QString& name) const {
        return testing::readBytes(work(name)).trimmed().toLongLong();
    }
    qint64 stamp(const QString& name) const {
        testing::eventually([&] { return readStamp(name) != 0; }, 30000);
        return readStamp(name);
    }

    // How the mount namespace is made: as root a private one, otherwise in
    // a user namespace where this user is root.
    static QStringList namespaced() {
        if (::geteuid() == 0)
            return {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                    QStringLiteral("private")};
        return {QStringLiteral("unshare"), QStringLiteral("-rm")};
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_P(SettlePressureE2E, TheWaitEndsSettledAsThePressureSays) {
    const PressureCase& c = GetParam();
    if (const auto missing = testing::missingTool({"unshare", "mount"}))
        GTEST_FAIL() << missing->toStdString() << " is missing (Debian package util-linux, mount)";
    if (!QFileInfo::exists(QStringLiteral("/proc/pressure/cpu")) ||
        !QFileInfo::exists(QStringLiteral("/proc/pressure/io")))
        GTEST_SKIP() << "this kernel has no pressure files to lay the stand-ins over";

    const QString pressure = work(QStringLiteral("pressure"));
    ASSERT_TRUE(QDir().mkpath(pressure));
    const QString cpu = pressure + QStringLiteral("/cpu"), io = pressure + QStringLiteral("/io");
    ASSERT_TRUE(testing::writeFile(cpu, pressureText(0), false));
    ASSERT_TRUE(testing::writeFile(io, pressureText(0), false));
    const QString growing = !c.file ? QString() : QLatin1String(c.file) == QLatin1String("cpu") ? cpu : io;
    {
        SqliteStore store(testing::storeBelow(root.filePath(QStringLiteral("config"))));
        const QString first = growing.isEmpty() ? script(QStringLiteral("busy.sh"), QStringLiteral("true"))
                                                : growingTask(growing, c.permille);
        writeTask(store, 1,
                  {QStringLiteral("Busy"), first, QStringLiteral("40S"), QStringLiteral("ABCDEFG"),
                   QStringLiteral("*")});
        writeTask(store, 2,
                  {QStringLiteral("After"),
                   script(QStringLiteral("after.sh"),
                          QStringLiteral("date +%s%N > ") + work(QStringLiteral("after"))),
                   QStringLiteral("DW"), QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    }

    QProcessEnvironment with = env;
    with.insert(QStringLiteral("PRESSURE"), pressure);
    with.insert(QStringLiteral("VELMORA"), QStringLiteral(VELMORA_BINARY));
    QStringList command = namespaced()
                          << QStringLiteral("sh") << QStringLiteral("-c") << QString::fromUtf8(kLogon);
    const qint64 begun = nowNs();
    const Finished o = testing::runToEnd(command.takeFirst(), command, with, 60000);
    if (o.exitCode == 90 || o.err.startsWith(QStringLiteral("unshare:")))
        GTEST_SKIP() << "no mount namespace here to lay the stand-ins over the pressure files: "
                     << o.err.toStdString();
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const qint64 after = stamp(QStringLiteral("after"));
    const qint64 busyEnded = growing.isEmpty() ? begun : stamp(QStringLiteral("busy_end"));
    ASSERT_NE(after, 0) << o.err.toStdString();
    ASSERT_NE(busyEnded, 0);

    const QRegularExpressionMatch settled =
        QRegularExpression(QStringLiteral("\"Busy\": the machine settled after (\\d+\\.\\d) seconds"))
            .match(o.err);
    ASSERT_TRUE(settled.hasMatch()) << o.err.toStdString();
    const double seconds = settled.captured(1).toDouble();
    if (c.busy) {
        // The growth's end is stamped by a shell that has to wake up first:
        // a little slack for it, none for a start while it still grew.
        EXPECT_GE(after, busyEnded - 250 * kMs) << "the next task started while the pressure still grew";
        EXPECT_GE(seconds, 1.4) << o.err.toStdString();
        EXPECT_LT(seconds, 10.0) << o.err.toStdString();
    } else {
        // The first look comes after one window of 200 ms, and it is quiet.
        EXPECT_GE(seconds, 0.2) << o.err.toStdString();
        EXPECT_LE(seconds, 0.3) << o.err.toStdString();
        EXPECT_GE(after - begun, 200 * kMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, SettlePressureE2E,
    ::testing::Values(PressureCase{"NothingWaits", nullptr, 0, false},
                      // A tenth of the time is below both limits (a quarter
                      // and a fifth); fifty times the time passing is far above.
                      PressureCase{"ProcessorWaitedForATenthOfTheTime", "cpu", 100, false},
                      PressureCase{"DiskWaitedForATenthOfTheTime", "io", 100, false},
                      PressureCase{"ProcessorBusyForASecondAndAHalf", "cpu", 50000, true},
                      PressureCase{"DiskBusyForASecondAndAHalf", "io", 50000, true}),
    velmora::testing::caseName);

}  // namespace
}  // namespace velmora
