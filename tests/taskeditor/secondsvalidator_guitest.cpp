// The number boxes' validator: what a box with it ends up holding when text
// is typed, pasted or set, and the states it reports.
#include "taskeditor/gui/secondsvalidator.h"

#include "casename.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {
namespace {

enum class Way { Typed, Pasted, Set };

struct EntryCase {
    const char* name;
    const char* before;  // the box's text, the cursor at its end
    Way way;
    const char* entered;
    const char* result;
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

class SecondsBoxTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SecondsBoxTest, HoldsOnlyANumberOfSecondsWithinTheLongestWait) {
    const EntryCase& c = GetParam();
    QLineEdit box;
    SecondsValidator validator;
    box.setValidator(&validator);
    box.setText(QString::fromUtf8(c.before));
    box.setCursorPosition(int(box.text().size()));
    box.show();
    const QString entered = QString::fromUtf8(c.entered);
    switch (c.way) {
    case Way::Typed: QTest::keyClicks(&box, entered); break;
    case Way::Pasted:
        QApplication::clipboard()->setText(entered);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::Set: box.setText(entered); break;
    }
    EXPECT_EQ(box.text(), QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Entries, SecondsBoxTest,
                         ::testing::Values(
                             // Accepted.
                             EntryCase{"TypedDigits", "", Way::Typed, "300", "300"},
                             EntryCase{"TypedZero", "", Way::Typed, "0", "0"},
                             EntryCase{"TypedLongestWait", "", Way::Typed, "43200", "43200"},
                             EntryCase{"PastedDigits", "", Way::Pasted, "300", "300"},
                             EntryCase{"PastedAfterDigits", "12", Way::Pasted, "34", "1234"},
                             // Refused characters are dropped one by one as they are typed.
                             EntryCase{"TypedLettersSignsBlanksDropped", "", Way::Typed, "1a-2 .3", "123"},
                             EntryCase{"TypedPlusDropped", "", Way::Typed, "+5", "5"},
                             // Refused text leaves the box as it was.
                             EntryCase{"PastedFractionRefused", "7", Way::Pasted, ".5", "7"},
                             EntryCase{"PastedWordRefused", "", Way::Pasted, "ten", ""},
                             EntryCase{"PastedNonLatinDigitsRefused", "", Way::Pasted, "\u0661\u0662", ""},
                             // The clamp: above the longest wait becomes it, negative becomes nothing.
                             EntryCase{"TypedAboveLongestWait", "", Way::Typed, "99999", "43200"},
                             EntryCase{"TypedDigitBeyondLongestWait", "4320", Way::Typed, "1", "43200"},
                             EntryCase{"PastedAboveLongestWait", "", Way::Pasted, "50000", "43200"},
                             EntryCase{"PastedNegative", "", Way::Pasted, "-5", ""},
                             EntryCase{"SetAboveLongestWait", "", Way::Set, "86400", "43200"}),
                         velmora::testing::caseName);

struct StateCase {
    const char* name;
    const char* input;
    QValidator::State state;
    const char* fixed;  // the input after validate()
    int pos;            // the cursor after validate(), from 1
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class SecondsStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(SecondsStateTest, ReportsTheStateAndMendsOnlyWhatTheClampMends) {
    const StateCase& c = GetParam();
    QString input = QString::fromUtf8(c.input);
    int pos = 1;
    EXPECT_EQ(SecondsValidator().validate(input, pos), c.state);
    if (c.state == QValidator::Invalid) return;
    EXPECT_EQ(input, QString::fromUtf8(c.fixed));
    EXPECT_EQ(pos, c.pos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SecondsStateTest,
                         ::testing::Values(StateCase{"Empty", "", QValidator::Intermediate, "", 1},
                                           StateCase{"Digits", "120", QValidator::Acceptable, "120", 1},
                                           StateCase{"Letter", "1a", QValidator::Invalid, "", 0},
                                           StateCase{"Blank", "1 ", QValidator::Invalid, "", 0},
                                           StateCase{"ControlCharacter", "1\t", QValidator::Invalid, "", 0},
                                           StateCase{"AboveLongestWait", "99999", QValidator::Acceptable,
                                                     "43200", 5},
                                           StateCase{"Negative", "-12", QValidator::Intermediate, "", 0}),
                         velmora::testing::caseName);

}  // namespace
}  // namespace velmora
