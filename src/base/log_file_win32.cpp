// The log's file on Windows: opened through the wide API, in text mode.
#include "base/log_file.h"

#include "base/file_lock.h"
#include "base/wide_text_win32.h"
#include "base/windows_names_win32.h"

#include <fcntl.h>
#include <io.h>
#include <vector>

#include <windows.h>

namespace {

// Why a file with these attributes cannot be the log; empty when it can.
std::string refusal_of(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a link (a junction, symbolic link or other reparse point)";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory, not a regular file";
    return "";
}

// The last part of path: the log's own name.
std::string last_part(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Opens for appending the regular file at path, which has no other name, or
// creates it; null with the reason otherwise. A name Windows reads as a
// device or a stream is refused before anything is opened, and so is a link
// or a folder in the log's place (looked at, not opened); the file opened is
// opened as itself (a link in its place meanwhile is not followed) and looked
// at again.
HANDLE open_log_handle(const std::string& path, std::string* reason) {
    std::wstring wide;
    if (path.empty() || !wide_from_utf8(path, &wide)) {
        *reason = "its name is not well-formed UTF-8";
        return INVALID_HANDLE_VALUE;
    }
    if (const char* kind = windows_name_refusal(last_part(path))) {
        *reason = std::string("it is ") + kind + ", not a regular file";
        return INVALID_HANDLE_VALUE;
    }
    const DWORD seen = GetFileAttributesW(wide.c_str());
    if (seen != INVALID_FILE_ATTRIBUTES && !(*reason = refusal_of(seen)).empty()) return INVALID_HANDLE_VALUE;
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *reason = windows_error_text(GetLastError());
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        *reason = "its kind cannot be read";
    else if (GetFileType(h) != FILE_TYPE_DISK)
        *reason = "it is a device, not a regular file";
    else if ((*reason = refusal_of(info.dwFileAttributes)).empty() && info.nNumberOfLinks > 1)
        *reason = "it has other names (hard links)";
    if (reason->empty()) return h;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}

// The identity of an open file: its volume and its index there.
struct file_key {
    unsigned long volume;
    unsigned long long index;
    bool operator==(const file_key& o) const { return volume == o.volume && index == o.index; }
};

// The logs whose lock this process holds, each through a descriptor of its
// own kept open until the process ends. (Never destroyed: loggers that live
// as long as the process use it.)
std::vector<file_key>& held_locks() {
    static auto* held = new std::vector<file_key>();
    return *held;
}

}  // namespace

int open_log_descriptor(const std::string& path, std::string* reason) {
    reason->clear();
    const HANDLE h = open_log_handle(path, reason);
    if (h == INVALID_HANDLE_VALUE) return -1;
    // Text mode: each "\n" written becomes CR LF, Windows' line end.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_APPEND | _O_TEXT);
    if (fd < 0) {
        *reason = "no descriptor is left for it";
        CloseHandle(h);
    }
    return fd;
}

std::FILE* log_stream(int fd, bool empty_it, std::string* reason) {
    std::FILE* f = nullptr;
    if (empty_it && _chsize(fd, 0) != 0)
        *reason = "it cannot be emptied";
    else if (!(f = _fdopen(fd, "a")))
        *reason = "no stream is left for it";
    if (!f) _close(fd);
    return f;
}

bool hold_log_lock(int fd) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info)) return true;
    const file_key key{info.dwVolumeSerialNumber,
                       (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    for (const file_key& held : held_locks())
        if (held == key) return true;
    const int kept = _dup(fd);
    if (kept < 0) return true;
    switch (lock_file(kept)) {
        case file_lock_result::taken:
            held_locks().push_back(key);
            return true;
        case file_lock_result::in_use:
            _close(kept);
            return false;
        case file_lock_result::unsupported:
            break;
    }
    _close(kept);
    return true;
}

void close_log_descriptor(int fd) { _close(fd); }

const char* program_name() {
    static std::string name;
    if (name.empty()) {
        std::wstring path(MAX_PATH, L'\0');
        DWORD length = 0;
        while ((length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()))) >= path.size() &&
               path.size() < 32768)
            path.resize(path.size() * 2);
        path.resize(length < path.size() ? length : 0);
        const size_t separator = path.find_last_of(L"\\/");
        std::wstring base = separator == std::wstring::npos ? path : path.substr(separator + 1);
        const size_t dot = base.find_last_of(L'.');
        if (dot != std::wstring::npos && dot > 0) base.resize(dot);
        name = base.empty() ? "forest" : utf8_from_wide(base);
    }
    return name.c_str();
}
