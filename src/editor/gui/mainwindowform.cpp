// How the main window is built and sized: its controls, their names, help
// numbers and connections, and the least size it keeps on the screen. What
// the controls do is in mainwindow.cpp.
#include "editor/gui/mainwindow.h"

#include "editor/gui/tasklistview.h"
// Complete types for the members of a Test run and an Install, which the
// constructor must be able to destroy.
#include "editor/gui/installprogress.h"
#include "editor/installrun.h"
#include "editor/transfer.h"
#include "launcher/gui/launchwindow.h"
#include "launcher/gui/statusview.h"
#include "launcher/gui/waittimer.h"
#include "launcher/runner.h"
#include "ui/formmetrics.h"
#include "ui/helpcontext.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {
// The signs on the move buttons are small in the body font; half as large
// again they read as arrows.
constexpr double kSignScale = 1.5;

QIcon programIcon() {
    QIcon icon;
    for (int side : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/velmora/icons/velmora-%1.png").arg(side), QSize(side, side));
    return icon;
}

QPushButton* button(const QString& caption, QWidget* parent) { return new QPushButton(caption, parent); }

// A square button as high as the other buttons, or as large as its caption
// needs inside the frame the style draws. Styles give captioned buttons a
// minimum width meant for words, which would make "<" or "?" wide buttons.
void makeSquare(QPushButton* b, int least) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, b);
    const QSize caption = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    const int side = std::max({least, caption.width() + 2 * frame, caption.height() + 2 * frame});
    b->setFixedSize(side, side);
}
}  // namespace

MainWindow::MainWindow(SettingsStore& store, Prompts& prompts, ProcessLauncher& launcher, const Clock& clock,
                       QProcessEnvironment environment, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_prompts(prompts),
      m_launcher(launcher),
      m_clock(clock),
      m_environment(std::move(environment)),
      m_windowSystem(createWindowSystem()),
      m_taskList(new TaskListView(this)),
      m_addButton(button(QStringLiteral("&Add"), this)),
      m_editButton(button(QStringLiteral("&Edit"), this)),
      m_upButton(button(QStringLiteral("&<"), this)),
      m_downButton(button(QStringLiteral("&>"), this)),
      m_deleteButton(button(QStringLiteral("&Delete"), this)),
      m_testButton(button(QStringLiteral("&Test"), this)),
      m_installButton(button(QStringLiteral("&Install"), this)),
      m_aboutButton(button(QStringLiteral("&?"), this)),
      m_defaultKeyLabel(new QLabel(QStringLiteral("De&fault:"), this)),
      m_defaultKeyEdit(new QLineEdit(this)),
      m_exitButton(button(QStringLiteral("E&xit"), this)),
      m_listMenu(new QMenu(QStringLiteral("Listboxmenu"), this)),
      m_editAction(m_listMenu->addAction(QStringLiteral("Edit"))),
      m_addAction(m_listMenu->addAction(QStringLiteral("Add"))),
      m_separatorAction(m_listMenu->addSeparator()),
      m_deleteAction(m_listMenu->addAction(QStringLiteral("Delete"))) {
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(programIcon());
    // A dialog-style frame: it can be minimised and closed but not resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    describeControls();
    layOutControls();
    nameControls();
    connectControls();
}

void MainWindow::describeControls() {
    m_upButton->setFont(enlargedFont(font(), kSignScale));
    m_downButton->setFont(enlargedFont(font(), kSignScale));
    m_defaultKeyLabel->setBuddy(m_defaultKeyEdit);
    // The buttons whose captions are signs read as words, to the eye in their
    // tooltips and to a screen reader in their names.
    m_upButton->setToolTip(QStringLiteral("Move up (earlier at logon)"));
    m_downButton->setToolTip(QStringLiteral("Move down (later at logon)"));
    m_aboutButton->setToolTip(QStringLiteral("About Velmora"));
    const std::pair<QWidget*, const char*> spoken[] = {{m_taskList, "Launch list"},
                                                       {m_upButton, "Move up"},
                                                       {m_downButton, "Move down"},
                                                       {m_aboutButton, "About Velmora"},
                                                       {m_defaultKeyEdit, "Default start key"}};
    for (const auto& [w, name] : spoken) w->setAccessibleName(QLatin1String(name));
    // The box is one character wide: no inner margins to eat that character.
    m_defaultKeyEdit->setTextMargins(0, 0, 0, 0);
    m_defaultKeyEdit->setAlignment(Qt::AlignCenter);
    // The popup menu's default item, drawn bold also by styles that do not
    // embolden a menu's default action themselves.
    m_listMenu->setDefaultAction(m_editAction);
    QFont bold = m_listMenu->font();
    bold.setBold(true);
    m_editAction->setFont(bold);
}

void MainWindow::layOutControls() {
    // The sign buttons as high as a captioned one, so that the column keeps
    // one rhythm; the key box square, wide enough for its widest value.
    const int buttonHeight = m_addButton->sizeHint().height();
    makeSquare(m_upButton, buttonHeight);
    makeSquare(m_downButton, buttonHeight);
    makeSquare(m_aboutButton, buttonHeight);
    const int boxHeight = m_defaultKeyEdit->sizeHint().height();
    m_defaultKeyEdit->setFixedSize(
        QSize(boxHeight, boxHeight).expandedTo(lineEditSizeFor(m_defaultKeyEdit, QStringLiteral("m"))));
    // Once installed the button is hidden; its place stays empty, so the
    // controls below it do not move.
    QSizePolicy installPolicy = m_installButton->sizePolicy();
    installPolicy.setRetainSizeWhenHidden(true);
    m_installButton->setSizePolicy(installPolicy);

    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_upButton);
    arrows->addStretch();
    arrows->addWidget(m_downButton);

    // The commands in one column on the right, from Add at the top to Exit
    // at the lower right. They form one group, a pixel apart like the
    // buttons of a toolbar, so that the window stays as low as it always
    // was and a size the user gave it still holds every control.
    auto* commands = new QVBoxLayout;
    commands->setSpacing(1);
    for (QWidget* w : {static_cast<QWidget*>(m_addButton), static_cast<QWidget*>(m_editButton)})
        commands->addWidget(w);
    commands->addLayout(arrows);
    for (QWidget* w : {m_deleteButton, m_testButton, m_installButton}) commands->addWidget(w);
    commands->addWidget(m_aboutButton, 0, Qt::AlignHCenter);
    // The default key beside its label: one line, as a form field is.
    auto* defaultKey = new QHBoxLayout;
    defaultKey->addWidget(m_defaultKeyLabel);
    defaultKey->addWidget(m_defaultKeyEdit);
    commands->addLayout(defaultKey);
    commands->addStretch();
    commands->addWidget(m_exitButton);

    auto* window = new QHBoxLayout(this);
    window->addWidget(m_taskList, 1);
    window->addLayout(commands);
    // What the layout asks for, the list's hint included, is the least the
    // window keeps; the size is fixed, as a window of commands is.
    m_client = window->totalSizeHint().expandedTo(window->totalMinimumSize());
    setFixedSize(m_client);
    // Laid out now rather than at the first show: the window is measured
    // and placed before it is shown.
    window->activate();
}

void MainWindow::nameControls() {
    const std::pair<QObject*, const char*> names[] = {{m_taskList, "taskList"},
                                                      {m_addButton, "addButton"},
                                                      {m_editButton, "editButton"},
                                                      {m_upButton, "upButton"},
                                                      {m_downButton, "downButton"},
                                                      {m_deleteButton, "deleteButton"},
                                                      {m_testButton, "testButton"},
                                                      {m_installButton, "installButton"},
                                                      {m_aboutButton, "aboutButton"},
                                                      {m_defaultKeyLabel, "defaultKeyLabel"},
                                                      {m_defaultKeyEdit, "defaultKeyEdit"},
                                                      {m_exitButton, "exitButton"},
                                                      {m_listMenu, "listMenu"},
                                                      {m_editAction, "editAction"},
                                                      {m_addAction, "addAction"},
                                                      {m_separatorAction, "separatorAction"},
                                                      {m_deleteAction, "deleteAction"}};
    for (const auto& [object, name] : names) object->setObjectName(QLatin1String(name));

    QWidget* const order[] = {m_taskList,    m_addButton,      m_editButton, m_upButton,
                              m_downButton,  m_deleteButton,   m_testButton, m_installButton,
                              m_aboutButton, m_defaultKeyEdit, m_exitButton};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    int topic = 10;
    for (QWidget* w : order) {
        setHelpContext(w, topic);
        topic += 10;
    }
}

void MainWindow::connectControls() {
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::addTask);
    connect(m_editButton, &QPushButton::clicked, this, &MainWindow::editTask);
    connect(m_upButton, &QPushButton::clicked, this, &MainWindow::moveTaskUp);
    connect(m_downButton, &QPushButton::clicked, this, &MainWindow::moveTaskDown);
    connect(m_deleteButton, &QPushButton::clicked, this, &MainWindow::deleteTask);
    connect(m_testButton, &QPushButton::clicked, this, &MainWindow::testRun);
    connect(m_installButton, &QPushButton::clicked, this, &MainWindow::install);
    connect(m_aboutButton, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);
    connect(m_editAction, &QAction::triggered, this, &MainWindow::editTask);
    connect(m_addAction, &QAction::triggered, this, &MainWindow::addTask);
    connect(m_deleteAction, &QAction::triggered, this, &MainWindow::deleteTask);
    // Edits as the Edit button would, and only while it may.
    connect(m_taskList, &QTreeWidget::itemDoubleClicked, m_editButton, &QPushButton::click);
    connect(m_taskList, &TaskListView::mouseReleased, this, &MainWindow::showListMenu);
    connect(m_taskList, &TaskListView::menuKeyPressed, this, &MainWindow::showListMenuFromKeyboard);
    connect(m_taskList, &TaskListView::lineDropped, this, &MainWindow::dropTask);
    m_defaultKeyEdit->installEventFilter(this);
}

void MainWindow::enforceMinimumSize() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // A stored size smaller than the layout needs would cut off the lowest
    // controls: the client area never becomes smaller than the least one,
    // whatever frame the window manager adds. Before the window is framed
    // the outer size is the client area's; it is settled once the frame is
    // known.
    setOuterSize(this, 0, 0, m_client);
}

void MainWindow::keepOnScreen() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    if (!liesOffEveryScreen(this)) return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    // A monitor that held the window is gone: bring it back, centred, with
    // its title bar on the screen.
    const QRect area = primary->availableGeometry();
    const QPoint at = centredPosition(frameGeometry().size(), area);
    move(std::max(area.left(), at.x()), std::max(area.top(), at.y()));
}

}  // namespace velmora
