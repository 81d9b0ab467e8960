#pragma once
// One running Velmora per user: an exclusive flock on a lock file. The lock
// belongs to the open file, so the system releases it when the process ends
// in any way, a crash or SIGKILL included; the descriptor is not inherited by
// the programs the launcher starts, which therefore never keep it.

#include "base/uniquefd.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace velmora {

class InstanceLock {
public:
    enum class Status {
        Acquired,       // this process is the only instance
        HeldElsewhere,  // another instance holds the lock
        Unavailable,    // the lock file could not be opened or locked; see error()
    };

    // Tries to take the lock at `path` without blocking. A missing folder is
    // created private to the user. An empty `path` (no folder for the lock)
    // is Unavailable.
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Status status() const { return m_status; }
    // Why the lock is Unavailable, naming the file.
    const QString& error() const { return m_error; }

    // Whether this process may make files in `folder`: an existing folder
    // it may write and enter.
    using FolderCheck = std::function<bool(const QString& folder)>;
    static bool mayMakeFilesIn(const QString& folder);

    // "velmora.lock" in xdgRuntimeDir() when there is one that `writable`
    // says files can be made in, else in the settings folder; empty when
    // neither exists. A runtime folder that cannot be written must not cost
    // the check for another instance: every start that sees the same folder
    // falls back to the same place.
    static QString defaultPath(const QProcessEnvironment& environment,
                               const FolderCheck& writable = mayMakeFilesIn);

private:
    UniqueFd m_fd;
    Status m_status = Status::Unavailable;
    QString m_error;
};

}  // namespace velmora
