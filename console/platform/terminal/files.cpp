// The program's files on a POSIX system: the standard streams found closed,
// the report written beside its place and moved over it, the user's text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "console/platform/platform.h"
#include "console/platform/terminal/code_page.h"

namespace platform {

void setUpStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // /dev/null the wrong way round: a write of the input or a read of
        // an output fails with EBADF, as on the closed stream.
        int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held > fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

bool isStandardStreamFile(const char* path, StdHandle which) {
    struct stat file, stream;
    return ::stat(path, &file) == 0 && S_ISREG(file.st_mode) &&
           fstat(which == StdHandle::Input ? 0 : 1, &stream) == 0 && file.st_dev == stream.st_dev &&
           file.st_ino == stream.st_ino;
}

namespace {

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666) & ~mask;
}

}  // namespace

// A path that is not a regular file (a terminal, a pipe, /dev/null) is
// written as it is: nothing can take its place.
bool beginReplacement(const char* path, ReplacementFile& file, std::string& reason) {
    file = ReplacementFile{};
    struct stat found;
    const bool exists = ::stat(path, &found) == 0;
    if (exists && !S_ISREG(found.st_mode)) {
        file.stream = std::fopen(path, "wb");
        file.path = path;
        if (file.stream == nullptr) reason = std::strerror(errno);
        return file.stream != nullptr;
    }
    // The file itself, not a symbolic link to it, is replaced.
    char real[PATH_MAX];
    file.path = exists && realpath(path, real) != nullptr ? real : path;
    const size_t slash = file.path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : file.path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    file.temporary = directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    int fd = mkostemp(&file.temporary[0], O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        file.temporary.clear();
        return false;
    }
    if (fchmod(fd, exists ? found.st_mode & 07777 : newFileMode()) != 0 ||
        (file.stream = fdopen(fd, "wb")) == nullptr) {
        reason = std::strerror(errno);
        close(fd);
        abandonReplacement(file);
        return false;
    }
    return true;
}

bool completeReplacement(ReplacementFile& file, std::string& reason) {
    if (file.stream == nullptr) return true;
    const bool replacing = !file.temporary.empty();
    bool written =
        std::fflush(file.stream) == 0 && !std::ferror(file.stream) && (!replacing || fsync(fileno(file.stream)) == 0);
    int error = errno;
    if (std::fclose(file.stream) != 0 && written) written = false, error = errno;
    file.stream = nullptr;
    if (written && replacing && ::rename(file.temporary.c_str(), file.path.c_str()) != 0)
        written = false, error = errno;
    if (!written) {
        reason = std::strerror(error != 0 ? error : EIO);
        abandonReplacement(file);
        return false;
    }
    if (replacing) {  // the new name on the disk too
        const size_t slash = file.path.rfind('/');
        int directory = ::open(slash == std::string::npos ? "." : file.path.substr(0, slash + 1).c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            fsync(directory);
            close(directory);
        }
    }
    return true;
}

void abandonReplacement(const ReplacementFile& file) {
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

void appendAsUserText(std::string& out, const char* bytes, size_t count) {
    static const bool utf8 = terminal::localeIsUtf8();
    if (!utf8) {
        out.append(bytes, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n')
            out += char(b);
        else
            terminal::appendUtf8(out, terminal::glyphOfByte(b));
    }
}

}  // namespace platform
