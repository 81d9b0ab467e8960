#include "editor/gui/mainwindow.h"

#include "about/aboutdialog.h"
#include "base/busyguard.h"
#include "editor/gui/helpwindow.h"
#include "editor/gui/installprogress.h"
#include "editor/gui/tasklistview.h"
#include "editor/installrun.h"
#include "editor/listcommands.h"
#include "editor/listdisplay.h"
#include "launcher/gui/launchwindow.h"
#include "launcher/gui/statusview.h"
#include "launcher/gui/waittimer.h"
#include "launcher/runner.h"
#include "store/tasklayout.h"
#include "taskeditor/gui/taskdialog.h"
#include "ui/helpcontext.h"
#include "ui/pointer.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {
// How far right of a line's left edge the keyboard's popup menu opens: under
// the line's text rather than on the list's frame.
constexpr int kMenuIndent = 2;

bool isControlText(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

}  // namespace

MainWindow::~MainWindow() = default;

void MainWindow::load(bool installed, const QString& defaultKey, const QString& helpFile,
                      const QString& readOnlyReason) {
    m_installed = installed;
    if (installed) m_installButton->hide();
    const bool readOnly = !m_store.writable();
    if (readOnly) m_defaultKeyEdit->setReadOnly(true);
    updateCommands();
    m_helpFile = helpFile.isEmpty() ? locateHelpFile(QCoreApplication::applicationDirPath()) : helpFile;

    // The stored placement may enlarge the window; it is fixed again afterwards.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    try {
        restorePlacement(m_store, this, kApp, kWindow, kLocation);
    } catch (const StoreError& e) {
        m_prompts.error(this, e.text());
    }
    enforceMinimumSize();
    keepOnScreen();
    setFixedSize(size());

    m_defaultKeyEdit->setText(defaultKey);
    show();
    refreshList();
    if (readOnly) {
        m_prompts.warn(this,
                       (readOnlyReason.isEmpty() ? QStringLiteral("The settings store cannot be written.")
                                                 : readOnlyReason) +
                           QStringLiteral("\n\n") +
                           QStringLiteral("The launch list is shown as it is stored; "
                                          "changes cannot be saved."));
    }
}

bool MainWindow::refusesChanges() {
    if (m_store.writable()) return false;
    m_prompts.beep();
    return true;
}

void MainWindow::refreshList() {
    QString failure;
    {
        const BusyGuard busy(showBusyPointer);
        m_taskList->clear();
        const QFontMetricsF metrics(m_taskList->font());
        m_taskList->setColumnLayout(
            computeColumnLayout([&metrics](const QString& text) { return metrics.horizontalAdvance(text); }));

        try {
            // The tooltip tells the whole task, so every value is read.
            walkTasks(m_store, {TaskField::App, TaskField::Wait, TaskField::Opt, TaskField::Keys},
                      [&](int n, const TaskRecord& task) {
                          m_taskList->appendTask(n, task);
                          return true;
                      });
        } catch (const StoreError& e) {
            // Show what could be read; the reason follows once the pointer is back.
            failure = e.text();
        }
        m_taskList->selectRow(-1);
        m_taskList->viewport()->update();
    }
    if (!failure.isEmpty()) m_prompts.error(this, failure);
}

bool MainWindow::testRunning() const { return m_runner && m_runner->running(); }

void MainWindow::updateCommands() {
    const bool writable = m_store.writable();
    // An Install changes the list as a Test run might: the same commands wait.
    const bool testing = testRunning() || installRunning();
    for (QPushButton* b : {m_addButton, m_editButton, m_upButton, m_downButton, m_deleteButton})
        b->setEnabled(writable && !testing);
    m_installButton->setEnabled(writable && !m_installed && !testing);
    m_testButton->setEnabled(!testing);
    m_taskList->setDragEnabled(writable && !testing);
    if (m_listMenu->isVisible()) prepareListMenu();
}

int MainWindow::listIndex() const { return m_taskList->selectedRow(); }

void MainWindow::setListIndex(int row) { m_taskList->selectRow(row); }

int MainWindow::selectedTaskNumber() const {
    const int k = listIndex();
    if (k < 0) return 0;
    const int number =
        m_taskList->line(k)->data(TaskListView::NumberColumn, TaskListView::kTaskNumberRole).toInt();
    return number >= 1 && number <= kMaxTasks ? number : 0;
}

void MainWindow::openTaskDialog(int taskNumber, const QString& caption) {
    {
        TaskDialog form(m_store, m_prompts, taskNumber, this);
        centerOverOwner(&form, this);
        form.setWindowTitle(caption);
        form.installEventFilter(this);
        form.exec();
    }
    refreshList();
}

void MainWindow::addTask() {
    if (refusesChanges()) return;
    openTaskDialog(0, QStringLiteral("New Task"));
}

void MainWindow::editTask() {
    if (refusesChanges()) return;
    // A line that carries no task number would open the editor as "Edit
    // Task" over a new task; it counts as no selection.
    const int number = selectedTaskNumber();
    if (number == 0) {
        m_prompts.beep();
        return;
    }
    openTaskDialog(number, QStringLiteral("Edit Task"));
}

void MainWindow::deleteTask() {
    if (refusesChanges()) return;
    const int number = selectedTaskNumber();
    if (number == 0) {
        m_prompts.beep();
        return;
    }
    if (m_prompts.askYesNo(this, QStringLiteral("Are you sure you want to delete this task ?")) !=
        Prompts::Answer::Yes)
        return;
    try {
        // One transaction gives the end state of carrying the task to the end
        // of the list one exchange at a time; a failure keeps the list whole.
        velmora::deleteTask(m_store, number, m_taskList->lineCount());
    } catch (const StoreError& e) {
        m_prompts.error(this, e.text());
    }
    refreshList();
}

void MainWindow::moveTaskUp() { moveSelected(moveUp, -1); }

void MainWindow::moveTaskDown() { moveSelected(moveDown, +1); }

void MainWindow::moveSelected(bool (*move)(SettingsStore&, int, int), int step) {
    if (refusesChanges()) return;
    const int k = listIndex();
    try {
        if (!move(m_store, k, m_taskList->lineCount())) {
            m_prompts.beep();
            return;
        }
    } catch (const StoreError& e) {
        // The exchange was one transaction: nothing moved, the selection stays.
        m_prompts.error(this, e.text());
        return;
    }
    refreshList();
    setListIndex(k + step);
}

void MainWindow::dropTask(int from, int to) {
    if (refusesChanges()) return;
    try {
        if (!moveTask(m_store, from, to, m_taskList->lineCount())) return;
    } catch (const StoreError& e) {
        // One transaction: the list is as it was, and so is the view.
        m_prompts.error(this, e.text());
        return;
    }
    refreshList();
    setListIndex(to);
}

void MainWindow::testRun() {
    if (testRunning() || installRunning()) return;
    // The last run's parts go only now: they were still on the call stack
    // when that run ended.
    m_runner.reset();
    m_view.reset();
    m_wait.reset();
    m_statusForm.reset();
    try {
        m_statusForm = std::make_unique<LaunchWindow>(m_store);
    } catch (const StoreError& e) {
        m_prompts.error(this, e.text());
        return;
    }
    m_statusForm->setWindowIcon(windowIcon());
    m_wait = std::make_unique<WaitTimer>();
    // Enter or the close button of the status window ends a seconds-wait, as
    // at start-up.
    connect(m_statusForm.get(), &LaunchWindow::waitEndRequested, m_wait.get(), &WaitTimer::endWait);
    m_view = std::make_unique<StatusView>(*m_statusForm, this);
    m_runner = std::make_unique<TaskRunner>(m_store, m_launcher, *m_view, *m_wait, m_clock);
    connect(m_runner.get(), &TaskRunner::finished, this, &MainWindow::testRunEnded);

    m_focusBeforeTest = focusWidget();
    m_statusForm->show();
    m_runner->start(RunPurpose::Test, QString());
    // Disabled only now that the run counts as going on; the list stays
    // usable for looking.
    updateCommands();
}

void MainWindow::testRunEnded(const QString& failure) {
    QString problem = failure;
    try {
        // Unloaded also after a failed run; it hides even when its placement
        // cannot be saved.
        m_statusForm->unload();
    } catch (const StoreError& e) {
        if (problem.isEmpty()) problem = e.text();
    }
    updateCommands();
    if (m_focusBeforeTest && m_focusBeforeTest->isEnabled()) m_focusBeforeTest->setFocus();
    if (!problem.isEmpty()) m_prompts.error(this, problem);
    emit testRunFinished();
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.setIcon(windowIcon());
    centerOverOwner(&about, this);
    about.exec();
}

void MainWindow::exitProgram() {
    // An open help window must not keep the program alive.
    if (close()) QCoreApplication::quit();
}

void MainWindow::prepareListMenu() {
    const bool selected = listIndex() >= 0;
    const bool writable = m_store.writable() && !testRunning() && !installRunning();
    m_editAction->setEnabled(selected && writable);
    m_deleteAction->setEnabled(selected && writable);
    m_addAction->setEnabled(writable);
    m_listMenu->setDefaultAction(m_editAction);
}

void MainWindow::showListMenu(Qt::MouseButton button, const QPoint& globalPos) {
    if (button != Qt::RightButton) return;
    prepareListMenu();
    m_listMenu->popup(globalPos);
}

void MainWindow::showListMenuFromKeyboard() {
    // The platform may report the Menu key both as a context menu request
    // and as a key press; the menu opens once.
    if (m_listMenu->isVisible()) return;
    prepareListMenu();
    QPoint at(0, 0);
    if (const int k = listIndex(); k >= 0) {
        QTreeWidgetItem* line = m_taskList->line(k);
        m_taskList->scrollToItem(line);
        at = m_taskList->visualItemRect(line).bottomLeft();
        at.setX(std::max(0, at.x()) + kMenuIndent);
    }
    m_listMenu->popup(m_taskList->viewport()->mapToGlobal(at));
}

void MainWindow::showHelp(int topic) { showHelpIn(this, m_help, topic); }

void MainWindow::showHelpIn(QWidget* owner, HelpWindow*& window, int topic) {
    if (!QFileInfo(m_helpFile).isFile()) {
        m_prompts.warn(
            owner, QStringLiteral("The help file cannot be found:\n") + QDir::toNativeSeparators(m_helpFile));
        return;
    }
    if (!window) window = new HelpWindow(owner);
    if (!window->showTopic(m_helpFile, topic)) {
        m_prompts.warn(
            owner, QStringLiteral("The help file cannot be read:\n") + QDir::toNativeSeparators(m_helpFile));
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showTaskDialogHelp(TaskDialog* form) {
    // A modal editor blocks every window outside it, the main window's help
    // included; a help window of its own stays readable and closes with it.
    HelpWindow* help = form->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    showHelpIn(form, help, helpContextOf(form->focusWidget()));
}

bool MainWindow::defaultKeyAccepts(const QString& typed) const {
    if (isControlText(typed)) return true;
    if (!m_defaultKeyEdit->text().isEmpty()) return false;
    return typed.size() == 1 && typed[0] >= QLatin1Char('a') && typed[0] <= QLatin1Char('z');
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F1 reaches the editor once its focused control has passed it on.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            if (auto* form = qobject_cast<TaskDialog*>(watched)) {
                showTaskDialogHelp(form);
                return true;
            }
        }
    }
    if (watched == m_defaultKeyEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys that type nothing (arrows, Delete, F1) are not characters.
        if (key->key() != Qt::Key_Delete && !defaultKeyAccepts(key->text())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelp(helpContextOf(focusWidget()));
        event->accept();
        return;
    }
    // A button outside a dialog lets Return pass; here it presses the focused
    // button, as Space does. Return anywhere else does nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled())
            focused->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The user is done with the window, the run included; the tasks already
    // started keep running, and the status window saves its place.
    if (testRunning()) m_runner->stop();
    // Between two entries, as a Cancel would; its summary says what moved.
    if (installRunning()) m_installRun->cancel();
    QString failure;
    // A store opened for reading was reported when the window opened.
    if (!m_store.writable()) {
        if (m_help) m_help->close();
        event->accept();
        return;
    }
    try {
        savePlacement(m_store, this, kApp, kWindow, kLocation, platformPlacementScope(),
                      m_windowSystem->framedGeometry(*this));
    } catch (const StoreError& e) {
        failure = e.text();
    }
    try {
        m_store.write(kApp, kSequence, kDefaultKey, m_defaultKeyEdit->text());
    } catch (const StoreError& e) {
        if (failure.isEmpty()) failure = e.text();
    }
    if (!failure.isEmpty())
        m_prompts.error(this, QStringLiteral("The settings could not be saved.\n") + failure);
    if (m_help) m_help->close();
    event->accept();
}

}  // namespace velmora
