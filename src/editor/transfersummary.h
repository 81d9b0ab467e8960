#pragma once
// What Install and /UNINSTALL did, and how the one message after each says
// it: the wording apart from the moves, so that either can change alone.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora {

// The launcher's own entry in the autostart folder. Only this exact spelling
// is excluded from the move; a name differing in letter case is moved.
inline const QString kLauncherEntryName = QStringLiteral("Velmora Launcher.desktop");

// `path` as a message shows it: the home folder of `environment` (HOME) as
// "~", so that "/home/ann/.config/autostart" reads "~/.config/autostart".
QString shownPath(const QString& path, const QProcessEnvironment& environment);

// The confirmation asked before anything is moved, naming the autostart
// folder (`folder` as shownPath() gives it; "" when it is unknown).
QString installQuestion(const QString& folder);

// What one transfer did, for the window's single summary message.
struct TransferResult {
    struct Moved {
        QString name;
        int task = 0;            // the task that starts it now
        bool newTask = true;     // false: an existing task already started this path
        bool stub = false;       // a Hidden=true entry was left to keep a system entry masked
        QString description;     // the task's "Desc"
        int delay = 0;           // the autostart delay the entry asks for, in seconds
        bool delayKept = false;  // the task before it waits for it (see StartUpTransfer::transfer())
    };
    struct Failure {
        QString name;
        QString reason;
    };

    QString folder;       // the autostart folder; empty when it could not be determined
    QString shownFolder;  // the same as messages show it (shownPath())
    QList<Moved> moved;   // in the order they were moved
    // Switched-off Desktop Entries ("Hidden=true", ...), left where they are.
    QList<Failure> switchedOff;
    // Masks and other entries that start nothing ("an empty file", ...), left there.
    QList<Failure> startsNothing;
    // Entries that the launcher would refuse to start (planDesktopLaunch of
    // desktop/desktopentry.h), with its reason: left where they are, no task.
    QList<Failure> notStarted;
    QStringList listFull;   // no free task number: left where they are
    QList<Failure> failed;  // could not be moved: left where they are, no task
    // Files the desktop may read but that are no entries Velmora can move (a
    // FIFO, socket or folder, unreadable, too large, a name with a line break
    // or invalid UTF-8): left where they are, no task, but named.
    QList<Failure> left;
    bool launcherEntryCreated = false;
    // Why nothing (more) could be done, as a message for the user; empty when
    // the transfer ran to its end.
    QString error;

    // The user stopped the transfer between two entries.
    bool cancelled = false;
    // Of the entries listed at the beginning, how many were looked at before
    // it stopped, and how many there were.
    int entriesDone = 0;
    int entryCount = 0;
    // The entries it did not reach: untouched in the autostart folder.
    QStringList notReached;
    // Cancelled before any entry moved, the launcher's entry that this
    // transfer had put in place was taken out again: logons are as before.
    bool launcherEntryWithdrawn = false;

    // Everything that should move has moved and the launcher starts at logon.
    bool succeeded() const { return error.isEmpty() && failed.isEmpty() && !cancelled; }
};

// The one message the window shows after a transfer, paragraph by
// paragraph: how many entries moved, each with its description, file name
// and kept delay; what could not be moved; what did not fit into the list
// (the list-full message); what stays in the autostart folder and why
// (Velmora's own entry, switched off, starting nothing, not started by the
// launcher, no entry at all); that "velmora /uninstall" gives the moved
// entries back; and, after a failure, that Install can be tried again.
// After Cancel it begins with where the transfer stopped and names the
// entries not reached, which stay in the autostart folder. Of
// each kind the first kSummaryNames are named, then "and N more", so that
// the message fits on a screen however many there are. A transfer that could
// not begin gives its error alone.
QString transferSummary(const TransferResult& result);
inline constexpr int kSummaryNames = 20;
// Whether the summary is a warning rather than information: something that
// should have moved did not (a failure, a full list, an error).
bool summaryWarns(const TransferResult& result);

// What undoing Install did.
struct UninstallResult {
    QString folder;        // the autostart folder
    QString shownFolder;   // the same as messages show it (shownPath())
    QString movedFolder;   // where the moved entries were
    QStringList restored;  // back in the autostart folder
    // Moved entries that stay moved, with their tasks: a file of that name
    // is in the autostart folder again, or copying it back failed.
    QList<TransferResult::Failure> kept;
    int tasksRemoved = 0;
    bool launcherEntryRemoved = false;
    QString launcherEntryKept;  // why the launcher's entry could not be removed
    // The launcher's entry stays: only it starts the moved entries that could
    // not be copied back.
    bool launcherEntryNeeded = false;
    QString error;  // why nothing was done; empty otherwise

    // Everything went back and Velmora no longer starts at logon.
    bool succeeded() const { return error.isEmpty() && kept.isEmpty() && launcherEntryKept.isEmpty(); }
};

// The one message after /UNINSTALL, one line or paragraph a piece.
QString uninstallSummary(const UninstallResult& result);

}  // namespace velmora
