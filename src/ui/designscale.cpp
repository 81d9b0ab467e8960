#include "ui/designscale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
double twipsPerPixelX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return 1440.0 / (screen ? screen->logicalDotsPerInchX() : 96.0);
}
double twipsPerPixelY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return 1440.0 / (screen ? screen->logicalDotsPerInchY() : 96.0);
}
}  // namespace

QFont interfaceFont(double designPointSize) {
    QFont font = QApplication::font();
    // A desktop font given in pixels has no point size; its pixel size scales.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * designPointSize / kDesignPointSize);
    else if (font.pixelSize() > 0)
        font.setPixelSize(
            std::max(1, int(std::lround(font.pixelSize() * designPointSize / kDesignPointSize))));
    return font;
}

FontScale fontScale(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double avg =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
        52.0;
    // The design font's measures at this resolution.
    const double designAvg = 6.0 * 15.0 / twipsPerPixelX();
    const double designHeight = 13.0 * 15.0 / twipsPerPixelY();
    FontScale scale;
    if (avg > 0) scale.x = avg / designAvg;
    if (metrics.height() > 0) scale.y = metrics.height() / designHeight;
    return scale;
}

int DesignScale::x(double twips) const { return int(std::lround(twips * m_scale.x / twipsPerPixelX())); }

int DesignScale::y(double twips) const { return int(std::lround(twips * m_scale.y / twipsPerPixelY())); }

QSize DesignScale::size(double width, double height) const { return QSize(x(width), y(height)); }

QMargins DesignScale::margins(double left, double top, double right, double bottom) const {
    return QMargins(x(left), y(top), x(right), y(bottom));
}

}  // namespace velmora
