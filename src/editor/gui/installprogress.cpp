#include "editor/gui/installprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

InstallProgress::InstallProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_label(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Install"));
    setModal(false);
    m_label->setObjectName(QStringLiteral("progressLabel"));
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &InstallProgress::reject);
    m_showLater.setSingleShot(true);
    m_showLater.setInterval(kShowAfterMs);
    connect(&m_showLater, &QTimer::timeout, this, [this] {
        if (!m_running) return;
        show();
        raise();
        activateWindow();
    });
}

void InstallProgress::begin() {
    m_running = true;
    m_showLater.start();
}

void InstallProgress::setProgress(int done, int total) {
    m_label->setText(
        tr("Moving the autostart entries into the launch list: %1 of %n", nullptr, total).arg(done));
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::min(done, total));
}

void InstallProgress::end() {
    m_running = false;
    m_showLater.stop();
    hide();
}

void InstallProgress::reject() {
    // Hidden by the one who ends the work, once it has stopped.
    if (m_running) emit cancelRequested();
    else QDialog::reject();
}

}  // namespace velmora
