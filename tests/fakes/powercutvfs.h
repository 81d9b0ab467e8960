#pragma once
// SQLite's file system for a power-cut test: while it lives it is the default
// VFS, so every store the test opens writes through it. It wraps the VFS that
// was the default, counts each write, truncation, deletion and sync as a step
// of the PowerLine (failing it with an I/O error once the power is off), and
// keeps for each database, log and journal file what its last sync made
// durable; reboot() puts exactly that back and drops the shared-memory
// index, as a machine that lost its power would find them.

#include "fakes/powerline.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <unistd.h>

namespace velmora::testing {

class CutVfs {
public:
    explicit CutVfs(PowerLine& power) : m_power(power), m_real(sqlite3_vfs_find(nullptr)) {
        m_vfs.iVersion = 2;
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.mxPathname = m_real->mxPathname;
        m_vfs.zName = "velmora-powercut";
        m_vfs.pAppData = this;
        m_vfs.xOpen = &CutVfs::open;
        m_vfs.xDelete = &CutVfs::remove;
        m_vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return real(v)->xAccess(real(v), name, flags, out);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return real(v)->xFullPathname(real(v), name, n, out);
        };
        m_vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return real(v)->xDlOpen(real(v), name); };
        m_vfs.xDlError = [](sqlite3_vfs* v, int n, char* out) { real(v)->xDlError(real(v), n, out); };
        m_vfs.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return real(v)->xDlSym(real(v), h, s); };
        m_vfs.xDlClose = [](sqlite3_vfs* v, void* h) { real(v)->xDlClose(real(v), h); };
        m_vfs.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xRandomness(real(v), n, out);
        };
        m_vfs.xSleep = [](sqlite3_vfs* v, int us) { return real(v)->xSleep(real(v), us); };
        m_vfs.xCurrentTime = [](sqlite3_vfs* v, double* t) { return real(v)->xCurrentTime(real(v), t); };
        m_vfs.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xGetLastError(real(v), n, out);
        };
        m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
            return real(v)->xCurrentTimeInt64(real(v), t);
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~CutVfs() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }
    CutVfs(const CutVfs&) = delete;
    CutVfs& operator=(const CutVfs&) = delete;

    // What is on disk now counts as durable. Every store must be closed.
    void forget() { m_durable.clear(); }

    // Every file back to what its last sync made durable. Every store must
    // be closed.
    void reboot() {
        for (auto it = m_durable.cbegin(); it != m_durable.cend(); ++it) {
            if (!it->exists) {
                ::unlink(it.key().constData());
                continue;
            }
            QFile file(QFile::decodeName(it.key()));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(it->contents);
        }
        for (auto it = m_durable.cbegin(); it != m_durable.cend(); ++it)
            ::unlink((it.key() + "-shm").constData());
        forget();
    }

private:
    struct Durable {
        bool exists = false;
        QByteArray contents;
    };
    struct File {
        sqlite3_file base;
        CutVfs* owner;
        QByteArray* path;  // null for a file nobody needs after a cut
        sqlite3_file* inner;
    };

    static sqlite3_vfs* real(sqlite3_vfs* v) { return static_cast<CutVfs*>(v->pAppData)->m_real; }
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static QByteArray contentsOf(const QByteArray& path, bool* exists) {
        QFile f(QFile::decodeName(path));
        *exists = f.exists();
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void track(const QByteArray& path) {
        if (m_durable.contains(path)) return;
        Durable d;
        d.contents = contentsOf(path, &d.exists);
        m_durable.insert(path, d);
    }

    static int open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        CutVfs* self = static_cast<CutVfs*>(v->pAppData);
        File* cut = file(f);
        cut->owner = self;
        cut->path = nullptr;
        cut->inner = reinterpret_cast<sqlite3_file*>(cut + 1);
        const bool kept =
            name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL));
        if (kept) self->track(QByteArray(name));
        const int rc = self->m_real->xOpen(self->m_real, name, cut->inner, flags, outFlags);
        cut->base.pMethods = cut->inner->pMethods ? &kMethods : nullptr;
        if (rc == SQLITE_OK && kept) cut->path = new QByteArray(name);
        return rc;
    }
    static int remove(sqlite3_vfs* v, const char* name, int syncFolder) {
        CutVfs* self = static_cast<CutVfs*>(v->pAppData);
        if (!self->m_power.pass()) return SQLITE_IOERR_DELETE;
        // A removal without a sync of its folder may come undone.
        if (syncFolder && self->m_durable.contains(name)) self->m_durable[name] = Durable{};
        return self->m_real->xDelete(self->m_real, name, 0);
    }

    static int close(sqlite3_file* f) {
        File* cut = file(f);
        const int rc = cut->inner->pMethods->xClose(cut->inner);
        delete cut->path;
        cut->path = nullptr;
        return rc;
    }
    static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
        File* cut = file(f);
        if (!cut->owner->m_power.pass()) return SQLITE_IOERR_WRITE;
        return cut->inner->pMethods->xWrite(cut->inner, data, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        File* cut = file(f);
        if (!cut->owner->m_power.pass()) return SQLITE_IOERR_TRUNCATE;
        return cut->inner->pMethods->xTruncate(cut->inner, size);
    }
    static int sync(sqlite3_file* f, int) {
        File* cut = file(f);
        if (!cut->owner->m_power.pass()) return SQLITE_IOERR_FSYNC;
        // The real sync is of no use here: only what this records survives.
        if (cut->path) {
            Durable d;
            d.contents = contentsOf(*cut->path, &d.exists);
            cut->owner->m_durable.insert(*cut->path, d);
        }
        return SQLITE_OK;
    }

    static const sqlite3_io_methods kMethods;

    PowerLine& m_power;
    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs{};
    QHash<QByteArray, Durable> m_durable;
};

inline const sqlite3_io_methods CutVfs::kMethods = {
    2,
    &CutVfs::close,
    [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return file(f)->inner->pMethods->xRead(file(f)->inner, out, n, at);
    },
    &CutVfs::write,
    &CutVfs::truncate,
    &CutVfs::sync,
    [](sqlite3_file* f, sqlite3_int64* size) {
        return file(f)->inner->pMethods->xFileSize(file(f)->inner, size);
    },
    [](sqlite3_file* f, int lock) { return file(f)->inner->pMethods->xLock(file(f)->inner, lock); },
    [](sqlite3_file* f, int lock) { return file(f)->inner->pMethods->xUnlock(file(f)->inner, lock); },
    [](sqlite3_file* f, int* out) {
        return file(f)->inner->pMethods->xCheckReservedLock(file(f)->inner, out);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return file(f)->inner->pMethods->xFileControl(file(f)->inner, op, arg);
    },
    [](sqlite3_file* f) { return file(f)->inner->pMethods->xSectorSize(file(f)->inner); },
    [](sqlite3_file* f) { return file(f)->inner->pMethods->xDeviceCharacteristics(file(f)->inner); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return file(f)->inner->pMethods->xShmMap(file(f)->inner, page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return file(f)->inner->pMethods->xShmLock(file(f)->inner, offset, n, flags);
    },
    [](sqlite3_file* f) { file(f)->inner->pMethods->xShmBarrier(file(f)->inner); },
    [](sqlite3_file* f, int drop) { return file(f)->inner->pMethods->xShmUnmap(file(f)->inner, drop); },
    nullptr,
    nullptr,
};

}  // namespace velmora::testing
