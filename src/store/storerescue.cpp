#include "store/storerescue.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora {

namespace {

QString systemReason(const QString& what, int error) {
    return QStringLiteral("%1: %2.").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

// Makes the renames in `folder` durable.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies `from` to `to` through a temporary file of `from`'s mode, synced
// before it is renamed into place: `to` never holds a part.
void placeCopy(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Cannot read %1: %2.").arg(from, source.errorString()).toStdString());
    const QByteArray bytes = source.readAll();
    struct stat st {};
    if (::fstat(source.handle(), &st) != 0)
        throw StoreError(systemReason(QStringLiteral("Cannot look at ") + from, errno).toStdString());
    QByteArray temporary = QFile::encodeName(to) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw StoreError(
            systemReason(QStringLiteral("Cannot create a file beside ") + to, errno).toStdString());
    const auto fail = [&](const QString& what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        throw StoreError(systemReason(what, error).toStdString());
    };
    if (::fchmod(fd, st.st_mode & 0777) != 0) fail(QStringLiteral("Cannot set the mode of ") + to);
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(QStringLiteral("Cannot write ") + to);
        written += n;
    }
    if (::fsync(fd) != 0) fail(QStringLiteral("Cannot write ") + to);
    if (::rename(temporary.constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Cannot write ") + to);
    ::close(fd);
    syncFolder(QFileInfo(to).absolutePath());
}

// The log files SQLite keeps beside a database: they belong to it and go
// where it goes. A log left beside the file that takes its place would be
// read into that file.
const char* const kLogSuffixes[] = {"-wal", "-journal", "-shm"};

bool anyExists(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    for (const char* suffix : kLogSuffixes)
        if (QFileInfo::exists(path + QLatin1String(suffix))) return true;
    return false;
}

// The verified copy opened for reading, or why it cannot be.
std::unique_ptr<SqliteStore> openCopy(const QString& copy, QString* why) {
    if (!QFileInfo(copy).isFile()) {
        *why = QStringLiteral("there is no such file");
        return nullptr;
    }
    try {
        return std::make_unique<SqliteStore>(copy, StoreAccess::ReadOnly);
    } catch (const StoreError& e) {
        *why = e.text();
        return nullptr;
    }
}

// "Friday, 11 December 2026 at 14:30" in the user's language.
QString savedAt(const QDateTime& when) {
    const QLocale locale;
    return QStringLiteral("%1 at %2")
        .arg(locale.toString(when.date(), QLocale::LongFormat),
             locale.toString(when.time(), QLocale::ShortFormat));
}

}  // namespace

OpenedStore openStoreForLogon(const QString& path) {
    try {
        return openSettingsStore(path);
    } catch (const StoreError& unusable) {
        // Without a settings folder there is no copy either.
        if (path.isEmpty()) throw;
        const QString copy = verifiedCopyPath(path);
        if (!QFileInfo(copy).isFile()) {
            throw StoreError(QStringLiteral("%1 No task can be started: there is no good copy of it (%2).")
                                 .arg(unusable.text(), copy)
                                 .toStdString());
        }
        QString why;
        OpenedStore opened;
        opened.store = openCopy(copy, &why);
        if (!opened.store) {
            throw StoreError(
                QStringLiteral("%1 No task can be started: its last good copy cannot be used either: %2")
                    .arg(unusable.text(), why)
                    .toStdString());
        }
        opened.readOnlyReason = unusable.text();
        opened.copyInstead =
            QStringLiteral(
                "%1 The tasks are started from its last good copy %2, read-only; %3 is left as it is.")
                .arg(unusable.text(), copy, path);
        return opened;
    }
}

RescueOffer rescueOffer(const QString& path, const UnusableStoreError& error, const QDateTime& now) {
    RescueOffer offer;
    const bool damaged = error.fault() == StoreFault::Damaged;
    const QString stem = path + (damaged ? QStringLiteral(".damaged-") : QStringLiteral(".not-velmora-")) +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    offer.keptAs = stem;
    for (int n = 2; anyExists(offer.keptAs); ++n) offer.keptAs = stem + QStringLiteral("-%1").arg(n);

    const QString copy = verifiedCopyPath(path);
    QString why;
    const bool copyUsable = openCopy(copy, &why) != nullptr;

    QString text = damaged ? QStringLiteral(
                                 "The file that holds your list of start-up tasks is damaged, so "
                                 "Velmora cannot read the list.")
                           : QStringLiteral(
                                 "The file where Velmora keeps your list of start-up tasks belongs "
                                 "to another program, so Velmora does not use it.");
    text += QStringLiteral("\n\nFile: %1\n(%2)\n\n").arg(path, error.text());
    if (copyUsable) {
        text += QStringLiteral(
                    "You can go back to the last good copy of your list, saved %1, or start with an "
                    "empty list.")
                    .arg(savedAt(QFileInfo(copy).lastModified()));
        offer.choices.append(QStringLiteral("&Go Back to the Last Good Copy"));
        offer.rescues.append(StoreRescue::LastGoodCopy);
    } else {
        text += QStringLiteral(
            "There is no good copy of your list to go back to. You can start with an "
            "empty list.");
    }
    offer.choices.append(QStringLiteral("Start with an &Empty List"));
    offer.rescues.append(StoreRescue::EmptyList);
    text += QStringLiteral(
                "\n\nEither way the %1 is kept, unchanged, as %2 in the same folder. Cancel "
                "leaves everything as it is and quits.")
                .arg(damaged ? QStringLiteral("damaged file") : QStringLiteral("file"),
                     QFileInfo(offer.keptAs).fileName());
    offer.question = text;
    return offer;
}

OpenedStore rescueStore(const QString& path, const QString& keptAs, StoreRescue rescue) {
    const QString copy = verifiedCopyPath(path);
    if (rescue == StoreRescue::LastGoodCopy) {
        QString why;
        if (!openCopy(copy, &why))
            throw StoreError(
                QStringLiteral("The last good copy %1 cannot be used: %2").arg(copy, why).toStdString());
    }
    if (anyExists(keptAs))
        throw StoreError(QStringLiteral("Cannot keep the settings store %1 as %2: that name is taken.")
                             .arg(path, keptAs)
                             .toStdString());
    // The logs first: a log left behind without its file would be read into
    // whatever takes the file's place.
    for (const char* suffix : kLogSuffixes) {
        const QString log = path + QLatin1String(suffix);
        if (!QFileInfo::exists(log)) continue;
        if (::rename(QFile::encodeName(log).constData(),
                     QFile::encodeName(keptAs + QLatin1String(suffix)).constData()) != 0)
            throw StoreError(
                systemReason(QStringLiteral("Cannot keep %1 as %2").arg(log, keptAs + QLatin1String(suffix)),
                             errno)
                    .toStdString());
    }
    if (QFileInfo::exists(path) &&
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(keptAs).constData()) != 0)
        throw StoreError(
            systemReason(QStringLiteral("Cannot keep the settings store %1 as %2").arg(path, keptAs), errno)
                .toStdString());
    syncFolder(QFileInfo(path).absolutePath());
    if (rescue == StoreRescue::LastGoodCopy) placeCopy(copy, path);
    return openSettingsStore(path);
}

}  // namespace velmora
