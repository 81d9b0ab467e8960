#pragma once
// The file system of Install and /UNINSTALL under a power cut (see
// powerline.h): real files in a temporary folder, and a record of what no
// sync has made durable, thrown away at the reboot.

#include "editor/fileoperations.h"
#include "fakes/powerline.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::testing {

// The real file system, with an undo record of every change of a name that
// no sync of its folder has made durable, and of every file whose contents
// were not synced. reboot() undoes them, latest first.
class CutFileOperations final : public FileOperations {
public:
    explicit CutFileOperations(PowerLine& power) : m_power(power) {}

    // What is on disk now counts as durable.
    void forget() {
        m_undo.clear();
        m_unsynced.clear();
        m_temporaries.clear();
    }

    // Throws away every change that was not synced.
    void reboot() {
        for (qsizetype i = m_undo.size() - 1; i >= 0; --i) restore(m_undo[i]);
        for (const QByteArray& path : std::as_const(m_unsynced)) {
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::truncate(path.constData(), 0);
        }
        forget();
    }

    int createTemporary(QByteArray& pattern) override {
        if (!m_power.pass()) return offline();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return fd;
        m_undo.append({folderOf(pattern), pattern, {}});
        m_temporaries.insert(fd, pattern);
        m_unsynced.insert(pattern);
        return fd;
    }
    int syncFile(int fd) override {
        if (!m_power.pass()) return offline();
        m_unsynced.remove(m_temporaries.value(fd));
        return 0;
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        if (!m_power.pass()) return offline();
        note(from);
        note(to);
        const int rc = ::rename(from.constData(), to.constData());
        if (rc == 0) carryContents(from, to);
        return rc;
    }
    int renameNoReplace(const QByteArray& from, const QByteArray& to) override {
        if (!m_power.pass()) return offline();
        note(from);
        note(to);
        const int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc == 0) carryContents(from, to);
        return rc;
    }
    int link(const QByteArray& from, const QByteArray& to) override {
        if (!m_power.pass()) return offline();
        note(to);
        const int rc = ::link(from.constData(), to.constData());
        if (rc == 0 && m_unsynced.contains(from)) m_unsynced.insert(to);
        return rc;
    }
    int symlink(const QByteArray& target, const QByteArray& path) override {
        if (!m_power.pass()) return offline();
        note(path);
        return ::symlink(target.constData(), path.constData());
    }
    int unlink(const QByteArray& path) override {
        if (!m_power.pass()) return offline();
        note(path);
        return ::unlink(path.constData());
    }
    int makeFolder(const QByteArray& path, mode_t mode) override {
        if (!m_power.pass()) return offline();
        note(path);
        return ::mkdir(path.constData(), mode);
    }
    int removeFolder(const QByteArray& path) override {
        if (!m_power.pass()) return offline();
        note(path);
        return ::rmdir(path.constData());
    }
    int syncFolder(const QByteArray& path) override {
        if (!m_power.pass()) return offline();
        const QByteArray folder = clean(path);
        m_undo.removeIf([&](const Undo& u) { return u.folder == folder; });
        return 0;
    }

private:
    // What a name held before its first change since its folder was synced.
    struct Prior {
        enum class Kind { Missing, File, Link, Folder } kind = Kind::Missing;
        QByteArray data;  // a file's contents, a link's target
        mode_t mode = 0;
    };
    struct Undo {
        QByteArray folder;
        QByteArray path;
        Prior prior;
    };

    static int offline() {
        errno = EIO;
        return -1;
    }
    static QByteArray clean(const QByteArray& path) {
        return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
    }
    static QByteArray folderOf(const QByteArray& path) {
        return QFile::encodeName(QFileInfo(QDir::cleanPath(QFile::decodeName(path))).path());
    }

    static Prior snapshot(const QByteArray& path) {
        Prior prior;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) return prior;
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
            prior.kind = Prior::Kind::Link;
            prior.data = target.left(n < 0 ? 0 : n);
        } else if (S_ISDIR(st.st_mode)) {
            prior.kind = Prior::Kind::Folder;
            prior.mode = st.st_mode & 07777;
        } else {
            QFile file(QFile::decodeName(path));
            prior.kind = Prior::Kind::File;
            prior.data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            prior.mode = st.st_mode & 07777;
        }
        return prior;
    }

    void note(const QByteArray& path) { m_undo.append({folderOf(path), clean(path), snapshot(path)}); }

    void carryContents(const QByteArray& from, const QByteArray& to) {
        m_unsynced.remove(clean(to));
        m_unsynced.remove(to);
        if (m_unsynced.remove(from)) m_unsynced.insert(to);
    }

    static void restore(const Undo& undo) {
        const QString path = QFile::decodeName(undo.path);
        const QFileInfo now(path);
        if (now.isDir() && !now.isSymLink()) QDir(path).removeRecursively();
        else ::unlink(undo.path.constData());
        switch (undo.prior.kind) {
        case Prior::Kind::Missing: break;
        case Prior::Kind::Link: ::symlink(undo.prior.data.constData(), undo.path.constData()); break;
        case Prior::Kind::Folder: ::mkdir(undo.path.constData(), undo.prior.mode); break;
        case Prior::Kind::File: {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write(undo.prior.data);
            file.close();
            ::chmod(undo.path.constData(), undo.prior.mode);
            break;
        }
        }
    }

    PowerLine& m_power;
    QList<Undo> m_undo;
    QSet<QByteArray> m_unsynced;           // paths whose contents no sync has made durable
    QHash<int, QByteArray> m_temporaries;  // descriptor -> the file createTemporary() made
};

}  // namespace velmora::testing
