// The program's files on a POSIX system: the standard streams found closed,
// the report as the shell's `>` would leave it but whole or not at all, the
// user's text.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#endif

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

// Folders are held open to resolve names from: for their identity only
// where the system can (a folder that may be searched but not read).
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The files that an ending must take away: each a report beside its
// place, or a report file that the program made, as a name in a folder
// held open. Read by a signal handler.
struct Unfinished {
    int folder;
    char name[NAME_MAX + 1];
    volatile sig_atomic_t held;
};
Unfinished unfinished[2];  // the report and the relazione

// A file written in place: a signal that would end the process waits for
// the write (holdSignalForWrite). Read and set by signal handlers.
volatile sig_atomic_t writingInPlace = 0;
volatile sig_atomic_t heldSignal = 0;

// A signal that ends the process before the console's own handling of
// signals begins (it begins with the console, after the report) takes the
// unfinished file away first, then ends the process as it would have.
void removeAndEnd(int sig) {
    if (holdSignalForWrite(sig, removeAndEnd)) return;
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

void noteUnfinished(ReplacementFile& file, const std::string& name) {
    file.unfinished = -1;
    if (name.size() > NAME_MAX) return;
    for (int slot = 0; slot < int(std::size(unfinished)); ++slot) {
        if (unfinished[slot].held) continue;
        std::memcpy(unfinished[slot].name, name.c_str(), name.size() + 1);
        unfinished[slot].folder = file.folder;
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

// A symbolic link in `folder` is followed only where the kernel's
// protection of links in shared folders (fs.protected_symlinks) would
// follow it, whatever the machine's setting: in a sticky folder that anyone
// may write, only a link of the user's own or of the folder's owner.
bool mayFollow(int folder, const struct stat& link) {
    struct stat found;
    if (fstat(folder, &found) != 0) return false;
    const bool shared = (found.st_mode & S_ISVTX) && (found.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == found.st_uid;
}

// An open folder, closed with its holder unless handed on.
struct Held {
    int fd = -1;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { reset(-1); }
    void reset(int next) {
        if (fd >= 0) close(fd);
        fd = next;
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

// Whether a folder is the kernel's /proc, whose links (/proc/self/fd/1,
// behind /dev/stdout) lead to open files, not to names.
bool isProc(int folder) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    struct statfs system;
    return fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

// The folder a name that begins with "/" is resolved from: the process's
// root, through /proc where it is there (an emulator of another machine,
// qemu-user with -L, shows that machine's system folder as "/" itself).
int openRoot() {
    const int root = ::open("/proc/self/root", kFolderFlags);
    return root >= 0 ? root : ::open("/", kFolderFlags);
}

// A name resolved as the kernel resolves it, one part at a time from a
// folder held open, so that nobody can change what it leads to between a
// check and a use: each part that is a symbolic link is followed only where
// mayFollow allows it (EACCES otherwise), and at most 40 links (ELOOP).
// The last part, where it is a link, is followed the same way (but a link
// of /proc, which `through` then says the file is to be opened through);
// the result is the folder, open, and the name in it of the file, which may
// not be there yet. False with errno.
bool resolve(const std::string& path, int& folder, std::string& name, bool& through) {
    through = false;
    if (path.empty()) return errno = ENOENT, false;
    Held at;
    at.reset(path[0] == '/' ? openRoot() : ::open(".", kFolderFlags));
    if (at.fd < 0) return false;
    std::string rest = path;
    int links = 0;
    for (;;) {
        const size_t slash = rest.find('/');
        std::string part = rest.substr(0, slash);
        const bool last = slash == std::string::npos;
        rest.erase(0, last ? rest.size() : slash + 1);
        if (part.empty() || part == ".") {
            if (!last) continue;
            part.assign(1, '.');  // the folder itself, which no file may be
        }
        struct stat found;
        const bool exists = fstatat(at.fd, part.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && (errno != ENOENT || !last)) return false;
        if (exists && S_ISLNK(found.st_mode) && !(last && isProc(at.fd))) {
            if (++links > 40) return errno = ELOOP, false;
            if (!mayFollow(at.fd, found)) return errno = EACCES, false;
            char target[PATH_MAX];
            const ssize_t length = readlinkat(at.fd, part.c_str(), target, sizeof target - 1);
            if (length <= 0) return errno = length == 0 ? ENOENT : errno, false;
            const std::string leads(target, size_t(length));
            if (leads[0] == '/') {
                at.reset(openRoot());
                if (at.fd < 0) return false;
            }
            rest.insert(0, last ? leads : leads + "/");
            continue;
        }
        if (last) {
            through = exists && S_ISLNK(found.st_mode);
            folder = at.release();
            name = part;
            return true;
        }
        const int next = openat(at.fd, part.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next < 0) return false;  // no folder, or turned into a link since: refused
        at.reset(next);
    }
}

// The hidden file beside the report, in the same folder: its name says
// whose it is (".rapporto.txt.dissabbiatore-Xy12Ab"), its mode and group
// are those of the file it replaces; -1 where it cannot be made so (a
// folder the user cannot write, a name too long, a group the user is not
// in).
int besideIt(ReplacementFile& file, const struct stat* found) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getentropy(random, sizeof random) != 0) return -1;
        std::string suffix;
        for (unsigned char r : random) suffix += letters[r % (sizeof letters - 1)];
        file.temporary.assign(1, '.').append(file.name).append(".dissabbiatore-").append(suffix);
        if (file.temporary.size() > NAME_MAX) break;
        const int fd = openat(file.folder, file.temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        struct stat made;
        bool kept = fchmod(fd, found ? found->st_mode & 07777 : newFileMode()) == 0;
        if (kept && found && fstat(fd, &made) == 0 && made.st_gid != found->st_gid)
            kept = fchown(fd, uid_t(-1), found->st_gid) == 0 && fchmod(fd, found->st_mode & 07777) == 0;
        if (kept) return fd;
        close(fd);
        unlinkat(file.folder, file.temporary.c_str(), 0);
        break;
    }
    file.temporary.clear();
    return -1;
}

// Whether a rename would change what the open file is: more than one name,
// another owner, access lists or other extended attributes (a new file
// would have none), or a file mounted on its name (which no rename takes).
bool renameWouldChangeIt(int fd, const ReplacementFile& file, const struct stat& found) {
    if (found.st_nlink != 1 || found.st_uid != geteuid()) return true;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (flistxattr(fd, nullptr, 0) > 0) return true;
    struct statx mount = {};
    if (statx(file.folder, file.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &mount) == 0 &&
        (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
#else
    (void)fd;
    (void)file;
#endif
    return false;
}

// The folder let go, where the file needs it no more.
void letGo(ReplacementFile& file) {
    if (file.folder >= 0) close(file.folder);
    file.folder = -1;
}

// The file begun in the folder it was resolved to: opened (never emptied)
// and decided on by what was opened; 0, or the error (ELOOP: the name
// became a link since it was resolved).
int beginIn(ReplacementFile& file, bool through) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (through ? 0 : O_NOFOLLOW);
    int fd = openat(file.folder, file.name.c_str(), flags);
    const bool exists = fd >= 0;
    if (!exists && errno != ENOENT) return errno;
    struct stat found;
    if (exists && fstat(fd, &found) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (exists && !S_ISREG(found.st_mode)) {  // a pipe, a terminal, a device: written as the dialogue goes
        file.stream = fdopen(fd, "wb");
        file.asItGoes = true;
        if (file.stream != nullptr) return 0;
        const int error = errno;
        close(fd);
        return error;
    }
    int beside = -1;
    if (!exists || !renameWouldChangeIt(fd, file, found)) beside = besideIt(file, exists ? &found : nullptr);
    if (beside >= 0) {
        if (exists) close(fd);
        file.stream = fdopen(beside, "wb");
        if (file.stream == nullptr) {
            const int error = errno;
            close(beside);
            unlinkat(file.folder, file.temporary.c_str(), 0);
            return error;
        }
        noteUnfinished(file, file.temporary);
        return 0;
    }
    // Written in place at the end, as the shell's `>` would write it: the
    // file opened now, or made now where it was not there (refused now,
    // before the dialogue, where it cannot be).
    if (!exists) {
        fd = openat(file.folder, file.name.c_str(), flags | O_CREAT | O_EXCL, newFileMode());
        if (fd < 0) return errno == EEXIST ? ELOOP : errno;  // made by another since: resolved again
        file.created = true;
        noteUnfinished(file, file.name);
    }
    file.target = fd;
    file.stream = open_memstream(&file.gathered, &file.gatheredSize);
    if (file.stream == nullptr) {
        const int error = errno;
        abandonReplacement(file);
        close(file.target);
        file.target = -1;
        return error;
    }
    return 0;
}

}  // namespace

bool namesOneFile(const char* a, const char* b) {
    Held x, y;
    std::string xName, yName;
    bool through;
    if (!resolve(a, x.fd, xName, through) || !resolve(b, y.fd, yName, through)) return false;
    struct stat p, q;
    const bool pFound = fstatat(x.fd, xName.c_str(), &p, 0) == 0, qFound = fstatat(y.fd, yName.c_str(), &q, 0) == 0;
    if (pFound || qFound) return pFound && qFound && p.st_dev == q.st_dev && p.st_ino == q.st_ino;
    // Neither is there yet: the same name in the same folder.
    return xName == yName && fstat(x.fd, &p) == 0 && fstat(y.fd, &q) == 0 && p.st_dev == q.st_dev &&
           p.st_ino == q.st_ino;
}

bool beginReplacement(const char* path, ReplacementFile& file, std::string& reason) {
    // A name that changes under the program while it is resolved and opened
    // (a link swapped in) is resolved again, a few times, then refused.
    for (int attempt = 0;; ++attempt) {
        file = ReplacementFile{};
        file.path = path;
        bool through = false;
        if (!resolve(path, file.folder, file.name, through)) {
            reason = std::strerror(errno);
            return false;
        }
        const int error = beginIn(file, through);
        if (error == 0) return true;
        letGo(file);
        if (error != ELOOP || attempt == 3) {
            reason = std::strerror(error == ELOOP ? EACCES : error);
            return false;
        }
    }
}

namespace {

// Writes all of the bytes, where the file is or (`fromStart`) over its
// beginning; a write that takes none is a failure too.
bool writeAll(int fd, const char* bytes, size_t count, bool fromStart = false) {
    off_t at = 0;
    while (count > 0) {
        ssize_t n = fromStart ? ::pwrite(fd, bytes, count, at) : ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        count -= size_t(n);
        at += n;
    }
    return true;
}

// Room for `size` bytes in the file before its content is touched: within
// the size limit (RLIMIT_FSIZE, checked first, so that no SIGXFSZ cuts the
// file) and on the disk (fallocate, where the file system has it).
bool reserve(int fd, size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return errno = EFBIG, false;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (size > 0 && fallocate(fd, 0, 0, off_t(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return false;
#else
    (void)fd;
#endif
    return true;
}

// The report gathered in memory, into the file itself: the room reserved,
// the new bytes over the old, the old tail cut, all on the disk; a signal
// that would end the process meanwhile waits for the end of it.
bool writeInPlace(ReplacementFile& file) {
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    std::fclose(file.stream);  // gathered and gatheredSize are final now
    file.stream = nullptr;
    writingInPlace = 1;
    if (written) {
        written = reserve(file.target, file.gatheredSize) &&
                  writeAll(file.target, file.gathered, file.gatheredSize, true) &&
                  ftruncate(file.target, off_t(file.gatheredSize)) == 0 && fsync(file.target) == 0;
        if (!written) error = errno;
    }
    writingInPlace = 0;
    std::free(file.gathered);
    file.gathered = nullptr;
    if (close(file.target) != 0 && written) written = false, error = errno;
    file.target = -1;
    if (heldSignal != 0) raise(heldSignal);  // the file is whole: the signal ends the process now
    errno = error;
    return written;
}

}  // namespace

int openForAppend(const char* path, std::string& reason) {
    Held folder;
    std::string name;
    bool through = false;
    if (!resolve(path, folder.fd, name, through)) {
        reason = std::strerror(errno);
        return -1;
    }
    const int fd = openat(folder.fd, name.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | (through ? 0 : O_NOFOLLOW), 0666);
    if (fd < 0) reason = std::strerror(errno == ELOOP ? EACCES : errno);
    return fd;
}

bool appendRow(int fd, const std::string& header, const std::string& row, std::string& reason) {
    // The lock makes "empty, so the header first" and the write one step
    // for every run that adds at once.
    const bool locked = flock(fd, LOCK_EX) == 0;
    struct stat found;
    const std::string bytes = fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && found.st_size == 0 ? header + row : row;
    bool written = writeAll(fd, bytes.data(), bytes.size());
    int error = errno;
    if (locked) flock(fd, LOCK_UN);
    if (close(fd) != 0 && written) written = false, error = errno;
    if (!written) reason = std::strerror(error != 0 ? error : EIO);
    return written;
}

bool holdSignalForWrite(int sig, void (*handler)(int)) {
    const bool crash = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT ||
                       sig == SIGSYS || sig == SIGTRAP;
    if (!writingInPlace || crash) return false;
    heldSignal = sig;
    struct sigaction again = {};
    again.sa_handler = handler;
    again.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&again.sa_mask);
    sigaction(sig, &again, nullptr);
    return true;
}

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
        if (written && replacing &&
            ::renameat(file.folder, file.temporary.c_str(), file.folder, file.name.c_str()) != 0)
            written = false, error = errno;
        if (written && replacing) {  // the new name on the disk too
            int folder = openat(file.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                fsync(folder);
                close(folder);
            }
        }
    }
    if (!written) {
        reason = std::strerror(error != 0 ? error : EIO);
        abandonReplacement(file);
        letGo(file);
        return false;
    }
    forgetUnfinished(file);
    letGo(file);
    return true;
}

void abandonReplacement(const ReplacementFile& file) {
    if (file.folder >= 0 && !file.temporary.empty())
        unlinkat(file.folder, file.temporary.c_str(), 0);
    else if (file.folder >= 0 && file.created)
        unlinkat(file.folder, file.name.c_str(), 0);
    forgetUnfinished(file);
}

void removeUnfinishedFile() {
    for (Unfinished& file : unfinished) {
        if (file.held) unlinkat(file.folder, file.name, 0);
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
