// Diagnostics lines for the journal: when standard error is the journal
// stream, and the priority prefix a line then carries.
#include "launcher/diagnostics.h"
#include "casename.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {
namespace {

struct StreamCase {
    const char* name;
    const char* journalStream;
    quint64 device, inode;
    bool journal;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class JournalStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(JournalStreamTest, OnlyTheNamedStreamIsTheJournal) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(isJournalStream(QByteArray(c.journalStream), c.device, c.inode), c.journal);
}

INSTANTIATE_TEST_SUITE_P(Values, JournalStreamTest,
                         ::testing::Values(StreamCase{"same_device_and_inode", "8:123456", 8, 123456, true},
                                           StreamCase{"large_numbers",
                                                      "18446744073709551615:9007199254740993",
                                                      18446744073709551615ull, 9007199254740993ull, true},
                                           StreamCase{"other_inode", "8:123456", 8, 123457, false},
                                           StreamCase{"other_device", "8:123456", 9, 123456, false},
                                           StreamCase{"unset", "", 8, 123456, false},
                                           StreamCase{"no_colon", "8123456", 8, 123456, false},
                                           StreamCase{"three_parts", "8:123456:1", 8, 123456, false},
                                           StreamCase{"not_numbers", "eight:123456", 8, 123456, false},
                                           StreamCase{"negative", "-8:123456", quint64(-8), 123456, false},
                                           StreamCase{"blank_inode", "8:", 8, 0, false}),
                         velmora::testing::caseName);

struct PrefixCase {
    const char* name;
    Priority priority;
    const char* prefix;
    friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }
};

class JournalPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(JournalPrefixTest, JournalLinesStartWithTheSyslogPriority) {
    const PrefixCase& c = GetParam();
    const QString line = QStringLiteral("velmora: task 1 \"Mail\": started");
    EXPECT_EQ(journalLine(c.priority, line, true), QLatin1String(c.prefix) + line);
    EXPECT_EQ(journalLine(c.priority, line, false), line) << "elsewhere the line stays as it is";
}

INSTANTIATE_TEST_SUITE_P(Priorities, JournalPrefixTest,
                         ::testing::Values(PrefixCase{"error", Priority::Error, "<3>"},
                                           PrefixCase{"warning", Priority::Warning, "<4>"},
                                           PrefixCase{"notice", Priority::Notice, "<5>"},
                                           PrefixCase{"info", Priority::Info, "<6>"},
                                           PrefixCase{"debug", Priority::Debug, "<7>"}),
                         velmora::testing::caseName);

// --- how much of a value a line shows ----------------------------------------

struct ShownCase {
    const char* name;
    QString text;
    qsizetype length;
    QString shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownInDiagnosticsTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownInDiagnosticsTest, LongValuesAreCutAndSayHowLongTheyAre) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(shownInDiagnostics(c.text, c.length), c.shown)
        << shownInDiagnostics(c.text, c.length).toStdString();
}

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two code units

INSTANTIATE_TEST_SUITE_P(
    Values, ShownInDiagnosticsTest,
    ::testing::Values(ShownCase{"short_whole", "Mail", 10, "Mail"},
                      ShownCase{"exactly_whole", "0123456789", 10, "0123456789"},
                      ShownCase{"one_more_cut", "0123456789A", 10,
                                QStringLiteral("0123456789\u2026 (11 characters)")},
                      ShownCase{"surrogate_pair_not_split", "012345678" + kSmile, 10,
                                QStringLiteral("012345678\u2026 (11 characters)")},
                      ShownCase{"surrogate_pair_that_fits", "01234567" + kSmile, 10, "01234567" + kSmile},
                      ShownCase{"line_breaks_become_blanks", "one\ntwo\r\nthree", 100, "one two  three"},
                      ShownCase{"line_breaks_in_the_part_shown", "a\nb" + QString(20, u'c'), 5,
                                QStringLiteral("a bcc\u2026 (23 characters)")},
                      ShownCase{"empty", "", 10, ""}),
    velmora::testing::caseName);

TEST(JournalLine, AnyLineIsCutAtItsLongest) {
    const QString line = QStringLiteral("velmora: ") + QString(10 * 1024 * 1024, u'x');
    const QString expected =
        line.left(kLongestDiagnosticLine) + QStringLiteral("\u2026 (%1 characters)").arg(line.size());
    EXPECT_EQ(journalLine(Priority::Error, line, false), expected);
    EXPECT_EQ(journalLine(Priority::Error, line, true), QStringLiteral("<3>") + expected);
    const QString longest(kLongestDiagnosticLine, u'y');
    EXPECT_EQ(journalLine(Priority::Info, longest, false), longest);
}

}  // namespace
}  // namespace velmora
