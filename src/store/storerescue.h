#pragma once
// A store file that cannot be used never empties the logon and never stops
// the main window for good. At logon the verified copy kept beside the store
// (SqliteStore::keepVerifiedCopy()) stands in for it, read-only. The main
// window asks the user, with the words of rescueOffer(), whether to go back to
// that copy or to start with an empty list; rescueStore() then does it. The
// unusable file is never changed and never deleted: a rescue keeps it under
// another name in the same folder.

#include "store/sqlitestore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// For a logon run, which must start what it can: openSettingsStore(), and
// when the store file cannot be read at all (it cannot be opened, is damaged
// or is another program's), its verified copy, read-only, with copyInstead
// set; the store file is left as it is. Throws a StoreError that says that no
// task can be started and why, naming the file, when there is no usable copy
// either, or when there is no settings folder.
OpenedStore openStoreForLogon(const QString& path);

enum class StoreRescue {
    // The verified copy takes the store's place.
    LastGoodCopy,
    // A new store without tasks takes its place.
    EmptyList,
};

// What the main window offers for the store at `path`, which threw `error`.
struct RescueOffer {
    // Explains in plain words what is wrong, names the file, and says
    // where it will be kept.
    QString question;
    // The button texts, in order, and what each one does. LastGoodCopy is
    // offered only when the verified copy can be read.
    QStringList choices;
    QList<StoreRescue> rescues;
    // Where the unusable file will be kept: beside it, named for what is
    // wrong with it and for `now` ("settings.db.damaged-20261211-143000",
    // "settings.db.not-velmora-20261211-143000"), never a name in use.
    QString keptAs;
};
RescueOffer rescueOffer(const QString& path, const UnusableStoreError& error, const QDateTime& now);

// Moves the store file at `path` and its log files to `keptAs` (their
// bytes untouched), puts the verified copy in its place for LastGoodCopy
// (synced, of the copy's mode) or nothing for EmptyList, and opens the store
// as openSettingsStore() does. Throws StoreError when a step fails: the
// unusable file is then at `path` or at `keptAs`, never lost.
OpenedStore rescueStore(const QString& path, const QString& keptAs, StoreRescue rescue);

}  // namespace velmora
