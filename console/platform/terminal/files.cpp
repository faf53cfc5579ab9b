// The program's files on a POSIX system: the standard streams found closed,
// the report as the shell's `>` would leave it but whole or not at all, the
// user's text.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <iterator>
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

bool isStandardStreamFile(const char* path, int stream) {
    struct stat file, found;
    return ::stat(path, &file) == 0 && S_ISREG(file.st_mode) && fstat(stream, &found) == 0 &&
           file.st_dev == found.st_dev && file.st_ino == found.st_ino;
}

void failWritesToBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

namespace {

// The files that an ending must take away: each a report beside its
// place, or a report file that the program made. Read by a signal handler.
struct Unfinished {
    char path[PATH_MAX + 1];
    volatile sig_atomic_t held;
};
Unfinished unfinished[2];  // the report and the relazione

// A signal that ends the process before the console's own handling of
// signals begins (it begins with the console, after the report) takes the
// unfinished file away first, then ends the process as it would have.
void removeAndEnd(int sig) {
    removeUnfinishedFile();
    raise(sig);  // the handler was reset to the default on entry
}

void guardAgainstSignals() {
    struct sigaction guard = {};
    guard.sa_handler = removeAndEnd;
    guard.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&guard.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM,
                    SIGPROF, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction found;
        // A signal ignored from the start stays ignored (nohup).
        if (sigaction(sig, nullptr, &found) == 0 && found.sa_handler == SIG_DFL) sigaction(sig, &guard, nullptr);
    }
}

void noteUnfinished(ReplacementFile& file, const std::string& path) {
    file.unfinished = -1;
    if (path.size() > PATH_MAX) return;
    for (int slot = 0; slot < int(std::size(unfinished)); ++slot) {
        if (unfinished[slot].held) continue;
        std::memcpy(unfinished[slot].path, path.c_str(), path.size() + 1);
        unfinished[slot].held = 1;
        file.unfinished = slot;
        break;
    }
    static bool guarded = false;  // every ending through exit and by a signal, too
    if (!guarded) guarded = (guardAgainstSignals(), std::atexit(removeUnfinishedFile) == 0);
}

void forgetUnfinished(const ReplacementFile& file) {
    if (file.unfinished >= 0) unfinished[file.unfinished].held = 0;
}

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666) & ~mask;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is followed only where the kernel's protection of links
// in shared folders (fs.protected_symlinks) would follow it, whatever the
// machine's setting: in a sticky folder that anyone may write, only a link
// of the user's own or of the folder's owner.
bool mayFollow(const char* path, const struct stat& link) {
    struct stat folder;
    if (::stat(folderOf(path).c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The temporary file beside `path`, with the mode (and the owner's group)
// of the file it replaces; -1 where it cannot be made so (a folder the
// user cannot write, a name too long for the suffix, a group the user is
// not in).
int besideIt(const std::string& path, const struct stat* found, std::string& temporary) {
    const size_t slash = path.rfind('/');
    temporary = slash == std::string::npos ? "." + path + ".XXXXXX"
                                           : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat made;
    bool kept = fchmod(fd, found ? found->st_mode & 07777 : newFileMode()) == 0;
    if (kept && found && fstat(fd, &made) == 0 && made.st_gid != found->st_gid)
        kept = fchown(fd, uid_t(-1), found->st_gid) == 0 && fchmod(fd, found->st_mode & 07777) == 0;
    if (!kept) {
        close(fd);
        ::unlink(temporary.c_str());
        return -1;
    }
    return fd;
}

bool refuse(int error, std::string& reason) {
    reason = std::strerror(error);
    return false;
}

}  // namespace

bool namesOneFile(const char* a, const char* b) {
    struct stat x, y;
    const bool xFound = ::stat(a, &x) == 0, yFound = ::stat(b, &y) == 0;
    if (xFound || yFound) return xFound && yFound && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    // Neither is there yet: the same name in the same folder.
    const std::string p(a), q(b);
    const auto name = [](const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    struct stat f, g;
    return name(p) == name(q) && ::stat(folderOf(p).c_str(), &f) == 0 && ::stat(folderOf(q).c_str(), &g) == 0 &&
           f.st_dev == g.st_dev && f.st_ino == g.st_ino;
}

bool beginReplacement(const char* path, ReplacementFile& file, std::string& reason) {
    file = ReplacementFile{};
    file.path = path;
    struct stat link, found;
    const bool isLink = ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink && !mayFollow(path, link)) return refuse(EACCES, reason);
    const bool exists = ::stat(path, &found) == 0;
    if (!exists && errno != ENOENT) return refuse(errno, reason);  // a link loop, a folder that is not there
    if (exists && S_ISDIR(found.st_mode)) return refuse(EISDIR, reason);
    if (exists && !S_ISREG(found.st_mode)) {
        file.stream = std::fopen(path, "wb");
        file.asItGoes = true;
        return file.stream != nullptr || refuse(errno, reason);
    }
    // A new file is made beside its place and moved there, unless it comes
    // behind a symbolic link or cannot be made beside.
    int fd = !exists && !isLink ? besideIt(file.path, nullptr, file.temporary) : -1;
    if (fd < 0) {
        // Writable, as the shell's `>` wants it, or refused now, before the
        // dialogue: the file is opened (not emptied), or made, and kept open.
        const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
        file.target = ::open(path, exists ? flags : flags | O_CREAT | O_EXCL, newFileMode());
        if (file.target < 0 && !exists && isLink && errno == EEXIST)  // made where the link points
            file.target = ::open(path, flags | O_CREAT, newFileMode());
        if (file.target < 0) return refuse(errno, reason);
        file.created = !exists;
        // The file itself, not a symbolic link to it, is replaced or written.
        char real[PATH_MAX];
        if (realpath(path, real) != nullptr) file.path = real;
        // A rename keeps what the file is only where it has one name and is
        // the user's own.
        if (exists && found.st_nlink == 1 && found.st_uid == geteuid())
            fd = besideIt(file.path, &found, file.temporary);
        if (fd >= 0) {
            close(file.target);
            file.target = -1;
        }
    }
    if (fd >= 0) {
        file.stream = fdopen(fd, "wb");
        if (file.stream == nullptr) {
            close(fd);
            ::unlink(file.temporary.c_str());
            return refuse(errno, reason);
        }
        noteUnfinished(file, file.temporary);
        return true;
    }
    file.temporary.clear();
    if (file.created) noteUnfinished(file, file.path);
    file.stream = open_memstream(&file.gathered, &file.gatheredSize);
    if (file.stream == nullptr) {
        abandonReplacement(file);
        return refuse(errno, reason);
    }
    return true;
}

namespace {

// Writes all of the bytes; a write that takes none is a failure too.
bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

// The report gathered in memory, into the file itself.
bool writeInPlace(ReplacementFile& file) {
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    int error = errno;
    std::fclose(file.stream);  // gathered and gatheredSize are final now
    file.stream = nullptr;
    if (written)
        written = ftruncate(file.target, 0) == 0 && writeAll(file.target, file.gathered, file.gatheredSize) &&
                  fsync(file.target) == 0;
    if (!written && error == 0) error = errno;
    std::free(file.gathered);
    file.gathered = nullptr;
    if (close(file.target) != 0 && written) written = false, error = errno;
    file.target = -1;
    errno = error;
    return written;
}

}  // namespace

bool completeReplacement(ReplacementFile& file, std::string& reason) {
    if (file.stream == nullptr) return true;
    int error = 0;
    bool written;
    if (file.target >= 0) {
        written = writeInPlace(file);
        error = errno;
    } else {
        const bool replacing = !file.temporary.empty();
        written = std::fflush(file.stream) == 0 && !std::ferror(file.stream) &&
                  (!replacing || fsync(fileno(file.stream)) == 0);
        error = errno;
        if (std::fclose(file.stream) != 0 && written) written = false, error = errno;
        file.stream = nullptr;
        if (written && replacing && ::rename(file.temporary.c_str(), file.path.c_str()) != 0)
            written = false, error = errno;
        if (written && replacing) {  // the new name on the disk too
            int folder = ::open(folderOf(file.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                fsync(folder);
                close(folder);
            }
        }
    }
    if (!written) {
        reason = std::strerror(error != 0 ? error : EIO);
        abandonReplacement(file);
        return false;
    }
    forgetUnfinished(file);
    return true;
}

void abandonReplacement(const ReplacementFile& file) {
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    else if (file.created)
        ::unlink(file.path.c_str());
    forgetUnfinished(file);
}

void removeUnfinishedFile() {
    for (Unfinished& file : unfinished) {
        if (file.held) ::unlink(file.path);
        file.held = 0;
    }
}

void appendAsUserText(std::string& out, const char* bytes, size_t count) {
    static const bool utf8 = terminal::localeIsUtf8();
    if (utf8)
        appendAsUtf8(out, bytes, count);
    else
        out.append(bytes, count);
}

}  // namespace platform
