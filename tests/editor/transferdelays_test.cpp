// Autostart delays kept by Install, and the user's own tasks: only a task
// this Install added is ever given a wait. A task that was there before
// keeps its wait, whether the user wrote it or an earlier Install did, and a
// gap in the numbers leaves the tasks after it starting when they did.
#include "editor/transfer.h"

#include "casename.h"
#include "store/memorystore.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velmora {
namespace {

// A task of the list: its number, "Desc", "App" and "Wait". An "App" of
// "moved:NAME" is the path an earlier Install gave the entry NAME.
struct Listed {
    int n;
    const char* desc;
    const char* app;
    const char* wait;
};

struct OwnTasksCase {
    const char* name;
    std::vector<Listed> before;                                // the list before Install
    std::vector<const char*> movedBefore;                      // copies an earlier Install left
    std::vector<std::pair<const char*, const char*>> entries;  // the autostart folder: file, extra lines
    std::vector<Listed> after;      // the whole list afterwards ("App" not compared)
    std::vector<const char*> lost;  // entries that start without their delay
    friend void PrintTo(const OwnTasksCase& c, std::ostream* os) { *os << c.name; }
};

class DelaysBesideOwnTasks : public ::testing::TestWithParam<OwnTasksCase> {
protected:
    QString autostart() const { return home.path() + QStringLiteral("/config/autostart"); }
    QString moved() const { return home.path() + QStringLiteral("/data/velmora/startup"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = testing::homeBelow(home.path());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
        return env;
    }

    static QByteArray entry(const QByteArray& name, const QByteArray& extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
    }
    QString app(const char* given) const {
        const QString text = QString::fromUtf8(given);
        if (!text.startsWith(QStringLiteral("moved:"))) return text;
        return moved() + QLatin1Char('/') + text.mid(6);
    }
    // The list as "n desc wait", every number that holds a task.
    QStringList list() const {
        QStringList out;
        for (int n = 1; n <= kMaxTasks; ++n) {
            const TaskRecord task = readTask(store, n);
            if (!task.desc.isEmpty()) out.append(QStringLiteral("%1 %2 %3").arg(n).arg(task.desc, task.wait));
        }
        return out;
    }

    QTemporaryDir home;
    MemoryStore store;
};

TEST_P(DelaysBesideOwnTasks, LeaveEveryTaskThatWasThereAsItWas) {
    const OwnTasksCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(autostart()));
    ASSERT_TRUE(QDir().mkpath(moved()));
    for (const Listed& t : c.before)
        writeTask(store, t.n,
                  {QString::fromUtf8(t.desc), app(t.app), QString::fromUtf8(t.wait),
                   QStringLiteral("ABCDEFG"), QStringLiteral("*")});
    for (const char* name : c.movedBefore)
        ASSERT_TRUE(
            testing::writeFile(moved() + QLatin1Char('/') + QLatin1String(name), entry("old"), false));
    for (const auto& [file, extra] : c.entries) {
        const QString name = QString::fromUtf8(file);
        ASSERT_TRUE(testing::writeFile(autostart() + QLatin1Char('/') + name,
                                       entry(name.section(QLatin1Char('.'), 0, 0).toUtf8(), extra), false));
    }

    StartUpTransfer transfer(store, environment(), home.path() + QStringLiteral("/opt/velmora"));
    const TransferResult r = transfer.transfer();

    ASSERT_TRUE(r.succeeded()) << transferSummary(r).toStdString();
    ASSERT_EQ(r.moved.size(), qsizetype(c.entries.size())) << transferSummary(r).toStdString();
    QStringList expected;
    for (const Listed& t : c.after) expected.append(QStringLiteral("%1 %2 %3").arg(t.n).arg(t.desc, t.wait));
    EXPECT_EQ(list(), expected);
    QStringList lost;
    for (const TransferResult::Moved& m : r.moved)
        if (m.delay > 0 && !m.delayKept) lost.append(m.description);
    QStringList expectedLost;
    for (const char* name : c.lost) expectedLost.append(QString::fromUtf8(name));
    EXPECT_EQ(lost, expectedLost) << "what the summary says of the delays";
}

#define GNOME(n) "X-GNOME-Autostart-Delay=" #n "\n"

INSTANTIATE_TEST_SUITE_P(
    Lists, DelaysBesideOwnTasks,
    ::testing::Values(
        // The entry an earlier Install moved is back in the autostart folder:
        // its task, the last one, starts the new copy and is not a task this
        // Install added.
        OwnTasksCase{"ReturnedEntryLastThenADelayedOne",
                     {{1, "Own 1", "/usr/bin/true", "DW"}, {2, "a", "moved:a.desktop", "DW"}},
                     {"a.desktop"},
                     {{"a.desktop", ""}, {"b.desktop", GNOME(10)}},
                     {{1, "Own 1", "", "DW"}, {2, "a", "", "DW"}, {3, "b", "", "DW"}},
                     {"b"}},
        OwnTasksCase{"ReturnedEntryLastWithTheUsersWait",
                     {{1, "a", "moved:a.desktop", "4"}},
                     {"a.desktop"},
                     {{"a.desktop", ""}, {"b.desktop", GNOME(10)}},
                     {{1, "a", "", "4"}, {2, "b", "", "DW"}},
                     {"b"}},
        OwnTasksCase{"ReturnedDelayedEntryLastThenALongerOne",
                     {{1, "Own 1", "/usr/bin/true", "2"}, {2, "a", "moved:a.desktop", "DW"}},
                     {"a.desktop"},
                     {{"a.desktop", GNOME(5)}, {"b.desktop", GNOME(12)}},
                     {{1, "Own 1", "", "2"}, {2, "a", "", "DW"}, {3, "b", "", "DW"}},
                     {"a", "b"}},
        // Numbered 1-3 and 5-6: the first new task closes the gap at 4, and
        // the next one comes after the user's 5 and 6.
        OwnTasksCase{"GapThenADelayedEntryAfterTheUsersTasks",
                     {{1, "Own 1", "/usr/bin/true", "DW"},
                      {2, "Own 2", "/usr/bin/true", "DW"},
                      {3, "Own 3", "/usr/bin/true", "DW"},
                      {5, "Own 5", "/usr/bin/true", "DW"},
                      {6, "Own 6", "/usr/bin/true", "1"}},
                     {},
                     {{"a.desktop", ""}, {"b.desktop", GNOME(5)}},
                     {{1, "Own 1", "", "DW"},
                      {2, "Own 2", "", "DW"},
                      {3, "Own 3", "", "DW"},
                      {4, "a", "", "DW"},
                      {5, "Own 5", "", "DW"},
                      {6, "Own 6", "", "1"},
                      {7, "b", "", "DW"}},
                     {"b"}},
        // After the user's tasks the delays are kept among the new tasks
        // again.
        OwnTasksCase{"GapThenAChainOfDelays",
                     {{1, "Own 1", "/usr/bin/true", "DW"},
                      {2, "Own 2", "/usr/bin/true", "DW"},
                      {3, "Own 3", "/usr/bin/true", "DW"},
                      {5, "Own 5", "/usr/bin/true", "DW"},
                      {6, "Own 6", "/usr/bin/true", "DW"}},
                     {},
                     {{"a.desktop", ""}, {"b.desktop", GNOME(5)}, {"c.desktop", GNOME(8)}},
                     {{1, "Own 1", "", "DW"},
                      {2, "Own 2", "", "DW"},
                      {3, "Own 3", "", "DW"},
                      {4, "a", "", "DW"},
                      {5, "Own 5", "", "DW"},
                      {6, "Own 6", "", "DW"},
                      {7, "b", "", "3"},
                      {8, "c", "", "DW"}},
                     {"b"}}),
    velmora::testing::caseName);

#undef GNOME

}  // namespace
}  // namespace velmora
