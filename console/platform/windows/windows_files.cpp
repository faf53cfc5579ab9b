// The program's files on Windows: the report written beside its place and
// moved over it, the standard streams' files told apart by their identity.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "console/platform/platform.h"
#include "console/platform/windows/windows_console.h"

namespace platform {

using windows::errorText;

namespace {

// A disk file's volume and index, which no other file shares.
bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &info);
}

}  // namespace

// A standard handle that is closed is no small number that a file could
// take: nothing to hold. The C runtime's standard error would write CR LF
// for each LF, where the console layer's own messages write LF alone.
void setUpStandardStreams() { _setmode(_fileno(stderr), _O_BINARY); }

namespace {

// The final path of an open file, as the system resolves it; empty where
// it gives none.
std::wstring finalPath(HANDLE handle) {
    wchar_t path[MAX_PATH + 64];
    DWORD length = GetFinalPathNameByHandleW(handle, path, DWORD(std::size(path)), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= std::size(path)) return L"";
    std::wstring text(path, length);
    CharUpperBuffW(text.data(), DWORD(text.size()));  // names are told apart without case
    return text;
}

// Whether two open files are one: by volume and index where the system
// gives both, otherwise (a standard handle that Wine made from a Unix
// shell's redirection gives none) by their final paths.
bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    if (identity(a, x) && identity(b, y) && (x.nFileIndexHigh != 0 || x.nFileIndexLow != 0) &&
        (y.nFileIndexHigh != 0 || y.nFileIndexLow != 0))
        return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
               x.nFileIndexLow == y.nFileIndexLow;
    const std::wstring p = finalPath(a), q = finalPath(b);
    return !p.empty() && p == q;
}

}  // namespace

bool isStandardStreamFile(const char* path, int stream) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HANDLE standard = GetStdHandle(stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const bool same = GetFileType(file) == FILE_TYPE_DISK && standard != nullptr &&
                      standard != INVALID_HANDLE_VALUE && GetFileType(standard) == FILE_TYPE_DISK &&
                      sameFile(file, standard);
    CloseHandle(file);
    return same;
}

bool namesOneFile(const char* a, const char* b) {
    const auto open = [](const char* path) {
        return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    HANDLE x = open(a), y = open(b);
    const bool xFound = x != INVALID_HANDLE_VALUE, yFound = y != INVALID_HANDLE_VALUE;
    bool same = xFound && yFound && sameFile(x, y);
    if (xFound) CloseHandle(x);
    if (yFound) CloseHandle(y);
    if (xFound || yFound) return same;
    // Neither is there yet: the same full name, told apart without case.
    const auto full = [](const char* path) {
        char text[MAX_PATH + 64];
        DWORD length = GetFullPathNameA(path, DWORD(std::size(text)), text, nullptr);
        if (length == 0 || length >= std::size(text)) return std::string();
        CharUpperBuffA(text, length);
        return std::string(text, length);
    };
    const std::string p = full(a), q = full(b);
    return !p.empty() && p == q;
}

// A path that is no disk file (NUL, CON) is written as it is: nothing can
// take its place.
bool beginReplacement(const char* path, ReplacementFile& file, std::string& reason) {
    file = ReplacementFile{};
    file.path = path;
    // What cmd's `>` refuses is refused now, before the dialogue: a folder,
    // a read-only file.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        reason = errorText(ERROR_ACCESS_DENIED);
        return false;
    }
    HANDLE found = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (found != INVALID_HANDLE_VALUE) {
        const bool disk = GetFileType(found) == FILE_TYPE_DISK;
        CloseHandle(found);
        if (!disk) {
            file.stream = std::fopen(path, "wb");
            if (file.stream == nullptr) reason = errorText(GetLastError());
            return file.stream != nullptr;
        }
    }
    const size_t slash = file.path.find_last_of("\\/:");
    const std::string directory = slash == std::string::npos ? "." : file.path.substr(0, slash + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(directory.c_str(), "dis", 0, temporary) == 0) {
        reason = errorText(GetLastError());
        return false;
    }
    file.temporary = temporary;
    file.stream = std::fopen(temporary, "wb");
    if (file.stream == nullptr) {
        reason = errorText(GetLastError());
        abandonReplacement(file);
        return false;
    }
    return true;
}

bool completeReplacement(ReplacementFile& file, std::string& reason) {
    if (file.stream == nullptr) return true;
    const bool replacing = !file.temporary.empty();
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream) &&
                   (!replacing || FlushFileBuffers(HANDLE(_get_osfhandle(_fileno(file.stream)))));
    DWORD error = GetLastError();
    if (std::fclose(file.stream) != 0 && written) written = false, error = ERROR_WRITE_FAULT;
    file.stream = nullptr;
    if (written && replacing &&
        !MoveFileExA(file.temporary.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        written = false, error = GetLastError();
    if (!written) {
        reason = errorText(error);
        abandonReplacement(file);
    }
    return written;
}

void abandonReplacement(const ReplacementFile& file) {
    if (!file.temporary.empty()) DeleteFileA(file.temporary.c_str());
}

// Windows has no signals that end the process behind the program's back:
// its endings go through the console's notifications and exit.
void removeUnfinishedFile() {}

int openForAppend(const char* path, std::string& reason) {
    const int fd = _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) reason = errorText(GetLastError());
    return fd;
}

bool appendRow(int fd, const std::string& header, const std::string& row, std::string& reason) {
    const std::string bytes = _filelengthi64(fd) == 0 ? header + row : row;
    bool written = _write(fd, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
    const DWORD error = GetLastError();
    if (_close(fd) != 0) written = false;
    if (!written) reason = errorText(error != 0 ? error : ERROR_WRITE_FAULT);
    return written;
}
bool holdSignalForWrite(int, void (*)(int)) { return false; }

// A write to a pipe whose reader has gone fails on Windows anyway.
void failWritesToBrokenPipes() {}

// The console's code page is the user's on Windows: the bytes as they are.
void appendAsUserText(std::string& out, const char* bytes, size_t count) { out.append(bytes, count); }

}  // namespace platform
