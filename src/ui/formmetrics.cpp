#include "ui/formmetrics.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace velmora {

QFont enlargedFont(const QFont& font, double factor) {
    QFont out = font;
    // A desktop font given in pixels has no point size; its pixel size scales.
    if (out.pointSizeF() > 0) out.setPointSizeF(out.pointSizeF() * factor);
    else if (out.pixelSize() > 0) out.setPixelSize(std::max(1, int(std::lround(out.pixelSize() * factor))));
    return out;
}

QSize lineEditSizeFor(const QLineEdit* edit, const QString& text) {
    // What QLineEdit::sizeHint() adds around its text: 2 pixels of margin on
    // either side and 1 above and below, the text margins, and one pixel for
    // the cursor; the style adds its frame.
    constexpr int kMarginX = 2, kMarginY = 1, kCursor = 1;
    const QFontMetricsF metrics(edit->font());
    const QMargins textMargins = edit->textMargins();
    const int width = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * kMarginX + kCursor +
                      textMargins.left() + textMargins.right();
    const int height =
        int(std::ceil(metrics.height())) + 2 * kMarginY + textMargins.top() + textMargins.bottom();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), edit);
}

}  // namespace velmora
