// Whose file the store is, whether it is sound, and the verified copy kept
// beside it: what an open looks at before it writes anything, and what a copy
// must pass before it may take the old one's place.
#include "store/sqlitehandles.h"
#include "store/sqlitestore.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

bool meansDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString systemReason(const char* what, const QByteArray& file, int error) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QFile::decodeName(file), QString::fromLocal8Bit(std::strerror(error)));
}

// A file made under a temporary name: closed, and removed unless it was
// renamed into place.
class TemporaryCopy {
public:
    explicit TemporaryCopy(const QByteArray& beside) : m_path(beside + ".XXXXXX") {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    }
    ~TemporaryCopy() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_fd >= 0 && !m_placed) ::unlink(m_path.constData());
    }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }
    void placed() { m_placed = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_placed = false;
};

// Whether the database file at `native` passes quick_check and carries
// Velmora's mark; the reason when it does not. Read as immutable: nothing
// beside it is made.
QString checkCopy(const QByteArray& native) {
    Connection c;
    const QByteArray url = QUrl::fromLocalFile(QFile::decodeName(native)).toEncoded() + "?immutable=1";
    if (sqlite3_open_v2(url.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return QString::fromUtf8(c.db ? sqlite3_errmsg(c.db) : "out of memory");
    QStringList problems;
    if (collectRows(c.db, "PRAGMA quick_check", &problems) != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(c.db));
    if (problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("it fails its check (%1)").arg(problems.value(0));
    QStringList mark;
    if (collectRows(c.db, "PRAGMA application_id", &mark) != SQLITE_DONE ||
        mark.value(0).toLongLong() != kStoreApplicationId)
        return QStringLiteral("it does not carry Velmora's mark");
    return {};
}

}  // namespace

void SqliteStore::checkFileIsOwnAndSound() {
    // Closing the last connection of a database in WAL mode writes the log
    // into the file; a file that is refused must keep every byte.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const auto readFailed = [this](int rc) {
        if (meansDamage(rc)) refuse(StoreFault::Damaged, QString::fromUtf8(sqlite3_errmsg(m_db)));
        throw giveUp(QStringLiteral("Cannot read"));
    };
    // The cheap looks come first: another program's database may be large.
    QStringList id;
    if (const int rc = collectRows(m_db, "PRAGMA application_id", &id); rc != SQLITE_DONE) readFailed(rc);
    const qint64 mark = id.isEmpty() ? 0 : id.first().toLongLong();
    if (mark != 0 && mark != kStoreApplicationId) {
        refuse(StoreFault::Foreign,
               QStringLiteral("it is another program's database (application id 0x%1), and is left as it is")
                   .arg(quint32(mark), 8, 16, QLatin1Char('0')));
    }
    QStringList tables;
    if (const int rc = collectRows(m_db,
                                   "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND "
                                   "name <> 'settings' COLLATE NOCASE AND name NOT LIKE 'sqlite\\_%' "
                                   "ESCAPE '\\' ORDER BY name",
                                   &tables);
        rc != SQLITE_DONE)
        readFailed(rc);
    if (!tables.isEmpty()) {
        constexpr int kNamed = 5;
        QStringList named;
        for (const QString& t : tables.mid(0, kNamed)) named.append(QLatin1Char('"') + t + QLatin1Char('"'));
        if (tables.size() > kNamed) named.append(QStringLiteral("and %1 more").arg(tables.size() - kNamed));
        refuse(StoreFault::Foreign,
               QStringLiteral("it is another program's database (it holds %1 besides \"settings\"), and is "
                              "left as it is")
                   .arg(named.join(QStringLiteral(", "))));
    }
    QStringList problems;
    if (const int rc = collectRows(m_db, "PRAGMA quick_check", &problems); rc != SQLITE_DONE) readFailed(rc);
    if (problems != QStringList{QStringLiteral("ok")}) {
        refuse(StoreFault::Damaged,
               QStringLiteral("it is damaged (%1)")
                   .arg(problems.isEmpty() ? QStringLiteral("no answer from its check") : problems.first()));
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

// --- the verified copy ---------------------------------------------------------

QString verifiedCopyPath(const QString& storePath) { return storePath + QStringLiteral(".last-good"); }

QString SqliteStore::keepVerifiedCopy() const {
    if (!m_writable || !m_db) return QStringLiteral("the settings store is open for reading only");
    const QByteArray store = QFile::encodeName(m_path);
    const QByteArray copy = QFile::encodeName(verifiedCopyPath(m_path));
    struct stat st {};
    if (::stat(store.constData(), &st) != 0) return systemReason("Cannot look at", store, errno);
    TemporaryCopy temporary(copy);
    if (temporary.fd() < 0) return systemReason("Cannot create a file beside", copy, errno);
    if (::fchmod(temporary.fd(), st.st_mode & 0777) != 0)
        return systemReason("Cannot set the mode of", temporary.path(), errno);
    {
        Connection into;
        if (sqlite3_open_v2(temporary.path().constData(), &into.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return QStringLiteral("Cannot open %1: %2")
                .arg(QFile::decodeName(temporary.path()),
                     QString::fromUtf8(into.db ? sqlite3_errmsg(into.db) : "out of memory"));
        // The file is synced as a whole once it is complete.
        sqlite3_exec(into.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(into.db, "main", m_db, "main");
        if (!backup)
            return QStringLiteral("Cannot copy the settings store %1: %2")
                .arg(m_path, QString::fromUtf8(sqlite3_errmsg(into.db)));
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            return QStringLiteral("Cannot copy the settings store %1: %2")
                .arg(m_path, QString::fromUtf8(sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished)));
    }
    if (const QString wrong = checkCopy(temporary.path()); !wrong.isEmpty())
        return QStringLiteral("The copy of the settings store %1 was not kept: %2").arg(m_path, wrong);
    // Renamed only once its bytes are on disk, and the rename itself made
    // durable: after a crash the copy's name holds the old copy or the new
    // one, whole.
    if (::fsync(temporary.fd()) != 0) return systemReason("Cannot write", temporary.path(), errno);
    if (::rename(temporary.path().constData(), copy.constData()) != 0)
        return systemReason("Cannot replace", copy, errno);
    temporary.placed();
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return systemReason("Cannot open", folder, errno);
    const int synced = ::fsync(dir);
    const int error = errno;
    ::close(dir);
    if (synced != 0) return systemReason("Cannot write", folder, error);
    return {};
}

}  // namespace velmora
