// ctest-timeout: 240
// The main window's Install over a generated autostart folder in a temporary
// home: the entries move one per pass of the event loop, so the window is
// drawn throughout, a progress window counts them once it takes a moment, and
// Cancel stops between two entries without losing or doubling any.
#include "editor/gui/installprogress.h"
#include "editor/gui/mainwindow.h"

#include "controls.h"
#include "editor/gui/tasklistview.h"
#include "editor/transfer.h"
#include "fakes/fakeclock.h"
#include "fakes/fakelauncher.h"
#include "fakes/fakeprompts.h"
#include "fakes/probestore.h"
#include "polling.h"
#include "store/tasklayout.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using testing::control;
using testing::FakePrompts;
using testing::waitUntil;

const QString kHelpFile = QStringLiteral(VELMORA_SOURCE_DIR "/data/help/velmora.html");

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class MainWindowInstall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override { form.reset(); }

    QString autostart() const { return home.path() + QStringLiteral("/config/autostart"); }
    QString moved() const { return home.path() + QStringLiteral("/data/velmora/startup"); }
    QProcessEnvironment environment() const { return testing::homeBelow(home.path()); }
    // `count` entries that all start something, e0000.desktop on.
    void generate(int count) {
        ASSERT_TRUE(QDir().mkpath(autostart()));
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("e%1.desktop").arg(i, 4, 10, QLatin1Char('0'));
            QFile f(autostart() + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
            entries.append(name);
        }
    }
    void open() {
        form = std::make_unique<MainWindow>(store, prompts, launcher, clock, environment());
        form->load(false, QString(), kHelpFile);
        prompts.answers = {Prompts::Answer::Yes};
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(form.get(), name); }
    InstallProgress* progress() const { return form->findChild<InstallProgress*>(); }
    TaskListView* list() const { return control<TaskListView>(form.get(), "taskList"); }

    // Every entry is exactly once either a task whose moved file exists (and
    // gone from the autostart folder) or still in the autostart folder
    // (without a moved copy or a task). How many moved.
    int expectEachEntryOnce() const {
        QSet<QString> started;
        const int tasks = int(taskCount(store.inner));
        for (int n = 1; n <= tasks; ++n) {
            const QString app = readTask(store.inner, n).app;
            EXPECT_FALSE(started.contains(app)) << "started twice: " << app.toStdString();
            started.insert(app);
        }
        int movedCount = 0;
        for (const QString& name : entries) {
            const QString copy = moved() + QLatin1Char('/') + name;
            const bool isTask = started.contains(copy);
            const bool stays = QFileInfo::exists(autostart() + QLatin1Char('/') + name);
            EXPECT_NE(isTask, stays) << name.toStdString() << (stays ? " is both" : " is lost");
            EXPECT_EQ(QFileInfo::exists(copy), isTask) << name.toStdString();
            movedCount += isTask ? 1 : 0;
        }
        EXPECT_EQ(tasks, movedCount) << "a task for no entry";
        return movedCount;
    }

    QTemporaryDir home;
    QStringList entries;
    testing::ProbeStore store;
    FakePrompts prompts;
    testing::FakeLauncher launcher;
    testing::FakeClock clock;
    std::unique_ptr<MainWindow> form;
};

TEST_F(MainWindowInstall, ALongInstallIsDrawnThroughoutCountsItsEntriesAndCancelsBetweenTwo) {
    constexpr int kCount = 1200;
    generate(kCount);
    open();
    // At least a millisecond an entry, however fast the file system: the
    // whole Install then outlasts the moment before its progress shows.
    store.onWrite = [] { QThread::usleep(250); };
    PaintCounter painted;
    list()->viewport()->installEventFilter(&painted);
    // Something asks the list to be drawn again and again, as a desktop does.
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, list()->viewport(), qOverload<>(&QWidget::update));
    redraw.start(20);
    QSignalSpy finished(form.get(), &MainWindow::installFinished);

    QTest::mouseClick(button("installButton"), Qt::LeftButton);

    ASSERT_EQ(prompts.count(FakePrompts::Kind::AskYesNo), 1);
    ASSERT_TRUE(form->installRunning()) << "the click returned only once Install was over";
    for (const char* name : {"addButton", "editButton", "deleteButton", "testButton", "installButton"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    ASSERT_NE(progress(), nullptr);
    EXPECT_FALSE(progress()->isVisible()) << "shown before the work took a moment";
    const int paintsBefore = painted.paints;

    ASSERT_TRUE(waitUntil([&] { return progress()->isVisible(); }, 30000)) << "no progress window";
    auto* label = control<QLabel>(progress(), "progressLabel");
    const QRegularExpression count(QStringLiteral("(\\d+) of %1$").arg(kCount));
    // The count goes on while the window is up.
    const auto done = [&] { return count.match(label->text()).captured(1).toInt(); };
    ASSERT_TRUE(count.match(label->text()).hasMatch()) << label->text().toStdString();
    const int first = done();
    ASSERT_TRUE(waitUntil([&] { return done() >= first + 10; }, 30000)) << label->text().toStdString();
    ASSERT_TRUE(form->installRunning()) << "the test needs more entries to cancel half-way";
    EXPECT_GE(painted.paints - paintsBefore, 5) << "the list was not drawn while entries moved";

    QTest::mouseClick(control<QPushButton>(progress(), "cancelButton"), Qt::LeftButton);

    ASSERT_EQ(finished.size(), 1) << "Cancel ends the Install at once";
    EXPECT_FALSE(form->installRunning());
    EXPECT_FALSE(progress()->isVisible());
    const int movedCount = expectEachEntryOnce();
    EXPECT_GT(movedCount, 0);
    EXPECT_LT(movedCount, kCount);
    EXPECT_EQ(list()->lineCount(), movedCount) << "the list shows the tasks that arrived";
    EXPECT_FALSE(store.inner.contains(kApp, kSequence, kInstalled));
    EXPECT_TRUE(button("installButton")->isVisible() && button("installButton")->isEnabled())
        << "Install stays available for the rest";
    EXPECT_TRUE(button("addButton")->isEnabled());
    ASSERT_EQ(prompts.count(FakePrompts::Kind::Inform), 1);
    const QString summary = prompts.texts(FakePrompts::Kind::Inform).first();
    EXPECT_TRUE(summary.startsWith(
        QStringLiteral("Install was cancelled after entry %1 of %2.").arg(movedCount).arg(kCount)))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Not reached, these stay in "))) << summary.toStdString();
}

TEST_F(MainWindowInstall, ClosingTheWindowCancelsBetweenTwoEntriesAndTellsWhatMoved) {
    generate(300);
    open();
    QSignalSpy finished(form.get(), &MainWindow::installFinished);
    QTest::mouseClick(button("installButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return taskCount(store.inner) >= 3; }, 30000));
    ASSERT_TRUE(form->installRunning());

    form->close();

    ASSERT_EQ(finished.size(), 1);
    const int movedCount = expectEachEntryOnce();
    EXPECT_LT(movedCount, 300);
    EXPECT_EQ(prompts.count(FakePrompts::Kind::Inform), 1);
    EXPECT_FALSE(store.inner.contains(kApp, kSequence, kInstalled));
}

TEST_F(MainWindowInstall, ASmallInstallShowsNoProgressAndHidesTheButtonOnceDone) {
    generate(3);
    open();
    QSignalSpy finished(form.get(), &MainWindow::installFinished);
    int shown = 0;
    QTest::mouseClick(button("installButton"), Qt::LeftButton);
    ASSERT_NE(progress(), nullptr);
    // Watched from the start: a window shown and hidden again counts too.
    struct ShowCounter : QObject {
        int* shown;
        explicit ShowCounter(int* s) : shown(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show) ++*shown;
            return false;
        }
    } counter(&shown);
    progress()->installEventFilter(&counter);

    ASSERT_TRUE(finished.wait(30000));

    EXPECT_EQ(shown, 0);
    EXPECT_EQ(expectEachEntryOnce(), 3);
    EXPECT_EQ(store.inner.read(kApp, kSequence, kInstalled), "yes");
    EXPECT_FALSE(button("installButton")->isVisible());
    EXPECT_FALSE(button("installButton")->isEnabled());
    EXPECT_TRUE(button("addButton")->isEnabled());
    EXPECT_EQ(list()->lineCount(), 3);
    EXPECT_EQ(prompts.count(FakePrompts::Kind::Inform), 1);
}

TEST_F(MainWindowInstall, AStoreErrorEndsItWithTheEntriesWholeAndIsReported) {
    generate(20);
    open();
    QSignalSpy finished(form.get(), &MainWindow::installFinished);
    store.failAtWrite = 17;  // within the fourth entry's task

    QTest::mouseClick(button("installButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(30000));

    EXPECT_EQ(prompts.count(FakePrompts::Kind::Error), 1);
    EXPECT_EQ(prompts.count(FakePrompts::Kind::Inform) + prompts.count(FakePrompts::Kind::Warn), 0);
    const int movedCount = expectEachEntryOnce();
    EXPECT_GT(movedCount, 0);
    EXPECT_LT(movedCount, 20);
    EXPECT_FALSE(store.inner.contains(kApp, kSequence, kInstalled));
    EXPECT_TRUE(button("installButton")->isEnabled());
}

}  // namespace
}  // namespace velmora
