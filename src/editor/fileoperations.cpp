#include "editor/fileoperations.h"

#include "base/uniquefd.h"

#include <cstdio>  // renameat2
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

class SystemFileOperations final : public FileOperations {
public:
    int createTemporary(QByteArray& pattern) override { return ::mkostemp(pattern.data(), O_CLOEXEC); }
    int syncFile(int fd) override { return ::fsync(fd); }
    int rename(const QByteArray& from, const QByteArray& to) override {
        return ::rename(from.constData(), to.constData());
    }
    int renameNoReplace(const QByteArray& from, const QByteArray& to) override {
        return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    }
    int link(const QByteArray& from, const QByteArray& to) override {
        return ::link(from.constData(), to.constData());
    }
    int symlink(const QByteArray& target, const QByteArray& path) override {
        return ::symlink(target.constData(), path.constData());
    }
    int unlink(const QByteArray& path) override { return ::unlink(path.constData()); }
    int makeFolder(const QByteArray& path, mode_t mode) override { return ::mkdir(path.constData(), mode); }
    int removeFolder(const QByteArray& path) override { return ::rmdir(path.constData()); }
    int syncFolder(const QByteArray& path) override {
        const UniqueFd dir(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return dir.valid() ? ::fsync(dir.get()) : -1;
    }
};

}  // namespace

FileOperations& systemFileOperations() {
    static SystemFileOperations files;
    return files;
}

}  // namespace velmora
