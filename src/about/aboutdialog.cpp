#include "about/aboutdialog.h"

#include "ui/formmetrics.h"

#include <velmora/version.h>

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

VersionInfo programVersion() {
    return {QString::fromUtf8(version::kProductName),
            QString::fromUtf8(version::kFileDescription),
            version::kMajor,
            version::kMinor,
            version::kRevision,
            QString::fromUtf8(version::kLegalCopyright)};
}

QString versionLabelText(const VersionInfo& info) {
    return info.fileDescription + QLatin1Char('\n') + QStringLiteral("Version ") +
           QString::number(info.major) + QLatin1Char('.') + QString::number(info.minor) + QLatin1Char('.') +
           QString::number(info.revision) + QLatin1Char('\n') + info.legalCopyright;
}

namespace {
// The product name stands out as a heading over the body text.
constexpr double kHeadingScale = 1.7;
}  // namespace

AboutDialog::AboutDialog(QWidget* parent, const VersionInfo& info)
    : QDialog(parent),
      m_nameLabel(new QLabel(this)),
      m_iconLabel(new QLabel(this)),
      m_versionLabel(new QLabel(this)),
      m_buttons(new QDialogButtonBox(this)),
      m_okButton(m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)) {
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    // A fixed dialog frame: no resizing, no size grip, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_nameLabel->setFont(enlargedFont(font(), kHeadingScale));
    m_nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_nameLabel->setText(info.productName);

    // The style's size for a large icon; setIcon() scales the icon into it.
    const int iconSide = 2 * style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    m_iconLabel->setFixedSize(iconSide, iconSide);
    m_iconLabel->setAlignment(Qt::AlignCenter);

    // Three centred lines; a legal notice wider than the rest widens the
    // window rather than wrapping or being cut off.
    m_versionText = versionLabelText(info);
    m_versionLabel->setText(m_versionText);
    m_versionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Alone at the bottom, OK is centred.
    m_buttons->setCenterButtons(true);

    // One centred column, the name at the top and OK at the bottom, a line
    // and a half apart: a window to look at rather than to work in.
    auto* column = new QVBoxLayout(this);
    column->setSpacing(fontMetrics().lineSpacing() * 3 / 2);
    column->addWidget(m_nameLabel);
    column->addWidget(m_iconLabel, 0, Qt::AlignHCenter);
    column->addWidget(m_versionLabel);
    column->addStretch();
    column->addWidget(m_buttons);
    setFixedSize(column->totalSizeHint().expandedTo(column->totalMinimumSize()));
    // Laid out now rather than at the first show: the window is measured
    // and placed before it is shown.
    column->activate();

    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    m_okButton->setFocus();
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

void AboutDialog::setIcon(const QIcon& icon) {
    const QSize box = m_iconLabel->size();
    const int side = std::min(box.width(), box.height());
    m_iconLabel->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatio()));
}

}  // namespace velmora
