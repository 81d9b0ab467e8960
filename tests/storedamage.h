#pragma once
// Store files as a user may find them: damaged in the ways disks and people
// damage them, or made by another program.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <sqlite3.h>

#include <ostream>

namespace velmora::testing {

enum class Damage {
    // Cut short, as `head -c 3000` leaves it after a checkpoint.
    Truncated,
    // Overwritten with 16 KiB of random bytes.
    RandomBytes,
    // A page in the middle overwritten: the header is sound, the tree is not.
    PageOverwritten,
};

struct DamageCase {
    const char* name;
    Damage damage;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

// Damages the database file at `path`, which has no log beside it. False
// when the file could not be written.
inline bool damageStore(const QString& path, Damage damage) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    switch (damage) {
    case Damage::Truncated: return f.resize(3000);
    case Damage::RandomBytes: {
        QByteArray noise(16 * 1024, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                              noise.size() / qsizetype(sizeof(quint32)));
        return f.resize(0) && f.write(noise) == noise.size();
    }
    case Damage::PageOverwritten: {
        constexpr qint64 kPage = 4096;
        if (f.size() < 4 * kPage) return false;
        return f.seek(2 * kPage) && f.write(QByteArray(kPage, '\x5a')) == kPage;
    }
    }
    return false;
}

// A database at `path` made by a connection of its own running `sql`, in
// SQLite's default (rollback) journal mode, as other programs leave theirs.
inline bool writeDatabase(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool made = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}

// The "settings" table as Velmora lays it out.
inline constexpr const char* kSettingsTable =
    "CREATE TABLE settings (application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT NULL COLLATE "
    "NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY KEY (application, section, "
    "key)) WITHOUT ROWID;";

}  // namespace velmora::testing
