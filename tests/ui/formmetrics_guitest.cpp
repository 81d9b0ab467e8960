// Text boxes sized for their longest value, and fonts enlarged for headings
// and signs.
#include "ui/formmetrics.h"

#include "casename.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {
namespace {

struct ValueCase {
    const char* name;
    const char* value;
    bool frame;
    friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }
};

class LineEditSizeTest : public ::testing::TestWithParam<ValueCase> {};

// Shown from its first character, the value is whole on screen when the
// cursor at its end has not scrolled the text.
TEST_P(LineEditSizeTest, ABoxOfThatSizeShowsTheValueWhole) {
    const ValueCase& c = GetParam();
    const QString value = QString::fromUtf8(c.value);
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->setFrame(c.frame);
    edit->setFixedSize(lineEditSizeFor(edit, value));
    window.show();
    edit->setText(value);
    edit->setCursorPosition(0);
    (void)edit->grab();
    const QRect start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    edit->setCursorPosition(int(value.size()));
    (void)edit->grab();
    const QRect end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_NEAR(end.center().x() - start.center().x(), QFontMetricsF(edit->font()).horizontalAdvance(value),
                1.0);
    EXPECT_LE(end.center().x(), edit->width());
    EXPECT_LE(QFontMetricsF(edit->font()).height(), edit->height());
    // Narrower than Qt's all-purpose box: sized for its value.
    EXPECT_LT(edit->width(), QLineEdit().sizeHint().width());
}

INSTANTIATE_TEST_SUITE_P(Values, LineEditSizeTest,
                         ::testing::Values(ValueCase{"Seconds", "43200", true},
                                           ValueCase{"OneLetter", "m", true},
                                           ValueCase{"WithoutFrame", "43200", false}),
                         velmora::testing::caseName);

struct EnlargeCase {
    const char* name;
    double points;  // 0: the font is given in pixels
    int pixels;
    double factor;
    double expectedPoints;
    int expectedPixels;
    friend void PrintTo(const EnlargeCase& c, std::ostream* out) { *out << c.name; }
};

class EnlargedFontTest : public ::testing::TestWithParam<EnlargeCase> {};

TEST_P(EnlargedFontTest, ScalesTheSizeTheFontIsGivenIn) {
    const EnlargeCase& c = GetParam();
    QFont font(QStringLiteral("DejaVu Sans"));
    if (c.points > 0) font.setPointSizeF(c.points);
    else font.setPixelSize(c.pixels);
    const QFont out = enlargedFont(font, c.factor);
    if (c.points > 0) EXPECT_DOUBLE_EQ(out.pointSizeF(), c.expectedPoints);
    else EXPECT_EQ(out.pixelSize(), c.expectedPixels);
    EXPECT_EQ(out.family(), font.family());
}

INSTANTIATE_TEST_SUITE_P(Fonts, EnlargedFontTest,
                         ::testing::Values(EnlargeCase{"Points", 10, 0, 1.5, 15, 0},
                                           EnlargeCase{"Pixels", 0, 11, 1.5, 0, 17},
                                           EnlargeCase{"TinyPixelsStayVisible", 0, 1, 0.1, 0, 1}),
                         velmora::testing::caseName);

}  // namespace
}  // namespace velmora
