#pragma once
// Installing into the autostart folder: the entries of the user's StartUp
// folder (the XDG autostart folder, autostartFolder() of desktop/autostart.h) are moved
// into Velmora's own folder and entered as tasks of the launch list, and the
// launcher's own Desktop Entry takes their place, so that from the next logon
// on the launcher starts them. Window-free: the main window's Install button
// drives it in steps through editor/installrun.h. The entries it
// writes are desktop/desktopentrywriter.h's, the care it takes with files
// editor/entryfiles.h's.

#include "base/busyguard.h"
#include "desktop/autostart.h"
#include "desktop/desktopentry.h"
#include "editor/fileoperations.h"
#include "editor/transfersummary.h"
#include "store/settingsstore.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora {

// A moved entry's description: its Name in the user's language (`locales`,
// as messageLocales() of desktop/desktopentry.h gives them; blanks and line
// breaks collapsed to single blanks), else its file name. Cut to
// descriptionFit() so that the task editor can show and keep it.
QString movedEntryDescription(const DesktopEntry& entry, const QString& fileName, const QStringList& locales);

// `text` when it holds at most kDescTypedLimit (30) characters, the longest a
// description takes when typed; a longer one is cut at a whole character (a
// letter with its accents, an emoji as a whole) so that with "…" after it
// it holds no more than that.
QString descriptionFit(const QString& text);
inline constexpr QChar kCutMark = u'\u2026';

using Notify = std::function<void(const QString& text)>;

// The transfer itself, over an injected store and environment; the
// file system is the real one, so tests point the XDG folders at a
// temporary home. Every change of a file or folder goes through `files`.
class StartUpTransfer {
public:
    // `programFolder`: the folder of the running executable, absolute and
    // without a trailing separator (QCoreApplication::applicationDirPath()).
    StartUpTransfer(SettingsStore& store, QProcessEnvironment environment, QString programFolder,
                    FileOperations& files = systemFileOperations());
    ~StartUpTransfer();
    StartUpTransfer(const StartUpTransfer&) = delete;
    StartUpTransfer& operator=(const StartUpTransfer&) = delete;

    // Moves every entry of the StartUp folder that starts something at logon
    // (inspectAutostartFile() says Starts; only "*.desktop" names not starting
    // with "." are looked at) and that the launcher would start, judged as
    // it judges at logon (planDesktopEntryFile() with the XDG_CURRENT_DESKTOP,
    // PATH and TERMINAL of `environment`), into movedEntriesFolder() and
    // enters it as a task at the first free number, as one transaction:
    // "Desc" movedEntryDescription() (in the languages of `environment`),
    // "App" the moved file's path (in double quotes when it has blanks),
    // "Wait" "DW", "Opt" "ABCDEFG", "Keys" "*". kLauncherEntryName is
    // excluded; a name differing from it in letter case is not.
    //
    // The order keeps the autostart delays (autostartDelay() of
    // desktop/desktopentry.h, at most kMaxWaitSeconds): first the entries
    // without one, then the delayed ones from the shortest delay to the
    // longest, each group in order of name (by character codes, so the same
    // on every locale). The task before a delayed entry's new task then waits
    // the difference between their delays, in seconds ("DW" stays for no
    // difference), in the same transaction as the new task: at logon the
    // delayed entries start that long after the others, in turn. Only a task
    // this transfer added is given a wait; a delayed entry right after any
    // other task (one that was there before, or none at all) starts without
    // its delay, and the result says so (Moved::delayKept). The entries'
    // files are never changed, so /UNINSTALL gives them back as they were.
    //
    // Nothing is lost and nothing starts twice:
    // - the launcher's entry is put in place first (folder created when
    //   missing; an existing one is left untouched); when that fails, or the
    //   existing one starts nothing, nothing is moved;
    // - switched-off entries and masks stay, without a task and without a
    //   failure; entries the launcher would not start stay and are named in
    //   `notStarted`, odd files in `left`;
    // - a copy is complete on disk (temporary name, fsync, rename over a file
    //   of the same name; permissions kept, a link stays a link to the same
    //   file) before its task is committed, durably, and the original goes
    //   only after that (the order of writes is set out in transfer.cpp), so
    //   that not even a power cut loses an entry; when copying or removing fails, the file stays, no task is
    //   left for it (and the task before it waits as before), and the failure is collected in the result.
    //   Killed at any moment, every entry still starts at logon exactly once: from the autostart folder, or
    //   from its task (the launcher skips a moved entry whose name is still in the autostart folder), and a
    //   new run completes the move;
    // - a moved entry that masked a system-wide one of its name is replaced
    //   by a Hidden=true entry of that name in one step instead of removed;
    // - a file whose moved path an existing task already starts gets no
    //   second task;
    // - with every number taken, the file stays and is named in `listFull`.
    // A StartUp folder that cannot be determined, or a store that cannot be
    // written now (another program holds it for writing), changes nothing
    // anywhere; the error says that nothing moved.
    // StoreError propagates; the file at hand then stays where it is.
    // begin(), moveNext() until it returns false, then end().
    TransferResult transfer();

    // The same transfer in steps, so that a caller can keep a window drawn
    // and offer Cancel between entries; each entry moves whole within one
    // moveNext(), in the order above, so that stopping between two steps
    // leaves every entry either moved with its task or untouched.
    //
    // Everything before the first entry: the folders, the store's write
    // lock, the launcher's entry, and the list of entries to look at (their
    // count is result().entryCount). false, with result().error, when
    // nothing may move.
    bool begin();
    // Looks at the next entry and moves it when it should; false when none
    // was left. StoreError propagates, with the entry at hand untouched.
    bool moveNext();
    // Ends the transfer where it stands. With entries not reached it counts
    // as cancelled: they are named in notReached; and when none moved and
    // nothing moved before either, the launcher's entry this transfer put in
    // place goes again (see launcherEntryWithdrawn).
    TransferResult end();
    // What the transfer has done so far.
    const TransferResult& result() const { return m_result; }

    // Gives back what transfer took: every entry in
    // movedEntriesFolder() is copied back into the StartUp folder (in one
    // step over the Hidden=true entry left in its place; a link as a link),
    // unless a file of that name other than that stub is there again: then
    // the moved copy and its task stay and are named in `kept`. Afterwards,
    // in one transaction, the tasks starting restored (or vanished) moved
    // entries are removed, the remaining tasks close up in their order and
    // "Installed" is deleted; then the restored copies and the launcher's own
    // entry (when it runs velmora with /run) are removed, the entry only when
    // no moved entry stays that is not back either (launcherEntryNeeded),
    // and, when they are empty, the moved-files folder and Velmora's data
    // folder (the link the entry ran through goes with the entry). An entry
    // that the autostart folder already holds as moved (an interrupted
    // /UNINSTALL) counts as restored. With the store held by another writer
    // nothing changes at all. Tasks added by hand
    // stay. StoreError propagates, with the entries already back in place:
    // each starts once, as the launcher skips a moved entry that is back.
    UninstallResult undo();

    // The confirmation Install asks first (installQuestion() for the
    // autostart folder of `environment`).
    QString question() const;

private:
    class ListIndex;

    QString findFolders();
    // The last task this transfer added, and its entry's delay: the task a
    // delayed entry's new task may make wait.
    struct Previous {
        int task = 0;
        int delay = 0;
    };
    void moveEntry(const QString& name, TransferResult& result, ListIndex& list, Previous& previous);
    bool placeLauncherEntry(TransferResult& result);
    bool masksSystemEntry(const QString& name) const;
    bool isStub(const QString& path, const QString& name) const;

    void withdrawLauncherEntry();

    SettingsStore& m_store;
    FileOperations& m_files;
    QProcessEnvironment m_environment;
    DesktopEnvironment m_desktop;  // of m_environment: what the launcher would start
    QString m_programFolder;
    QStringList m_locales;  // messageLocales() of m_environment
    QString m_folder;       // the autostart folder of the running transfer
    QString m_destination;  // movedEntriesFolder() of the running transfer
    // The running transfer in steps: the entries in their order, the next
    // one's place, the list as it knows it, the last task it added.
    TransferResult m_result;
    QStringList m_entries;
    qsizetype m_next = 0;
    std::unique_ptr<ListIndex> m_list;
    Previous m_previous;
};

// What the Install button's flow needs from the window.
struct InstallPrompts {
    // The question with Yes and No; true for Yes.
    std::function<bool(const QString& text)> confirm;
    // A message with an exclamation icon and OK: the transfer's one summary
    // when summaryWarns().
    Notify warn;
    // A message with an information icon and OK: the summary otherwise.
    Notify inform;
    // true: the busy pointer for the whole application; false: the default
    // one. May be empty.
    BusyIndicator busy;
};

// Install straight through, for callers without a window to keep drawn
// (the main window runs it in steps, editor/installrun.h): asks
// StartUpTransfer::question(); on Yes runs the
// transfer with the busy pointer, writes "Installed" = "yes" when it
// succeeded and shows the one summary message (transferSummary()): a
// warning when summaryWarns(), information otherwise.
// Returns whether the button must be disabled and hidden (only after a
// successful transfer). StoreError propagates, with the pointer restored.
bool installClicked(SettingsStore& store, StartUpTransfer& transfer, const InstallPrompts& prompts);

// /UNINSTALL: gives back what Install moved, as `environment` names the
// folders. StoreError propagates.
UninstallResult uninstallStartUp(SettingsStore& store, const QProcessEnvironment& environment);

}  // namespace velmora
