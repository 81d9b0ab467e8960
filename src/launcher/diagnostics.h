#pragma once
// Diagnostics: one line per task outcome and per trouble a run survives. In
// start-up mode they go to standard error, which a desktop session started
// by systemd connects to the journal; there each line starts with its syslog
// priority in the sd-daemon style ("<3>"), so that `journalctl --user -p err`
// lists exactly the tasks that could not be started.

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora {

// How much a line matters, as syslog priorities: a task that could not be
// started is an error, trouble the run survives a warning, a skipped task a
// notice and a started one information. Debug is for the toolkit's own.
enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

using Diagnostics = std::function<void(Priority priority, const QString& line)>;

// Whether a stream is the journal: `journalStream`, the value of
// JOURNAL_STREAM, names it as "DEVICE:INODE" in decimal. The variable is
// inherited by every child, also by those whose standard error goes
// elsewhere (a terminal started from a session service), so only a stream
// with exactly that device and inode counts.
bool isJournalStream(const QByteArray& journalStream, quint64 device, quint64 inode);

// The same for this process's standard error, from JOURNAL_STREAM and the
// descriptor's own device and inode.
bool standardErrorIsJournal();

// `line` as written: with "<N>" in front when it goes to the journal, and no
// longer than kLongestDiagnosticLine (cut as shownInDiagnostics() cuts).
QString journalLine(Priority priority, const QString& line, bool journal);

// How much of a text a diagnostics line shows, in UTF-16 code units. A line
// names a task so that a reader can find it, and says why; the journal is
// no place for a value of megabytes, which would cost the logon time and
// memory and fill the journal with one line nobody reads.
inline constexpr qsizetype kShownDescriptionLength = 200;  // a task's description
// A command, and a reason given by others that may hold one (the
// launcher's, an entry's).
inline constexpr qsizetype kShownCommandLength = 1000;
// Any line as a whole, whatever it holds.
inline constexpr qsizetype kLongestDiagnosticLine = 4000;

// `text` for a diagnostics line: whole when it has at most `length` code
// units, else its first `length` (never half a surrogate pair) followed by
// "… (N characters)" with its whole length. Line breaks become blanks, so
// that a value stays on its line.
QString shownInDiagnostics(const QString& text, qsizetype length);

}  // namespace velmora
