#pragma once
// The system calls through which Install and /UNINSTALL change the autostart
// folder and Velmora's data folder: every change of a name or a file's
// contents, and every sync. One seam, so that a test can stand in for the
// file system and throw away, as a power cut does, whatever was not synced
// when the power went. Each call behaves as its system call: 0 (or a
// descriptor) on success, -1 with errno set on failure.

#include <QByteArray>

#include <sys/types.h>

namespace velmora {

class FileOperations {
public:
    virtual ~FileOperations() = default;

    // mkostemp(pattern, O_CLOEXEC): a new empty file, open for writing, its
    // name in `pattern` (whose last six characters are "XXXXXX").
    virtual int createTemporary(QByteArray& pattern) = 0;
    // fsync of a descriptor createTemporary() gave: its contents survive a crash.
    virtual int syncFile(int fd) = 0;
    virtual int rename(const QByteArray& from, const QByteArray& to) = 0;
    // renameat2 with RENAME_NOREPLACE.
    virtual int renameNoReplace(const QByteArray& from, const QByteArray& to) = 0;
    virtual int link(const QByteArray& from, const QByteArray& to) = 0;
    virtual int symlink(const QByteArray& target, const QByteArray& path) = 0;
    virtual int unlink(const QByteArray& path) = 0;
    virtual int makeFolder(const QByteArray& path, mode_t mode) = 0;
    virtual int removeFolder(const QByteArray& path) = 0;
    // fsync of the folder itself: the changes of its names survive a crash.
    virtual int syncFolder(const QByteArray& path) = 0;
};

// The real file system. It holds no state.
FileOperations& systemFileOperations();

}  // namespace velmora
