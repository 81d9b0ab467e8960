#pragma once
// The main window's way into a store file that cannot be used: the user is
// told in plain words what is wrong and with which file, and chooses between
// the last good copy, an empty list and quitting.

#include "store/sqlitestore.h"
#include "ui/prompts.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// Opens the store at `path` as openSettingsStore() does. A file that is
// damaged or another program's is explained through `prompts`, which offer
// to go back to the verified copy (when there is one that can be read), to
// start with an empty list, or Cancel; the file is kept under another name
// either way (rescueStore()), and `now` names it. Returns no store when the
// user cancelled, or when nothing can be opened: that was then reported
// through `prompts` with the file named.
std::optional<OpenedStore> openStoreForEditing(const QString& path, Prompts& prompts, const QDateTime& now);

}  // namespace velmora
