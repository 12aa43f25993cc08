// Opening the data folder's files on Windows. A name (UTF-8, its parts
// between '/' or '\') is taken apart here and resolved beneath the working
// directory one folder at a time, through the wide API:
// - a name that leads out is refused: an absolute one, a drive ("C:"), the
//   "\\?\" and "\\.\" names, a ".." above the folder;
// - a part that Windows would read as something other than a file of that
//   name is refused before anything is opened: a device name (CON, PRN, AUX,
//   NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension, in any
//   case), a colon (an alternate data stream, "bark.tga:x"), a dot or space
//   at its end (Windows drops them: "bark.tga." would open "bark.tga"), and
//   the characters Windows does not allow in names;
// - each folder on the way and the file itself are opened with
//   FILE_FLAG_OPEN_REPARSE_POINT, so that a junction, symbolic link or other
//   reparse point is opened as itself, never followed, and refused. The
//   folders are held open without FILE_SHARE_DELETE until the file is open:
//   none of them can be renamed or replaced by a link meanwhile;
// - what is opened must be a file on disk, not a folder or a device.
// The full path handed to Windows starts with "\\?\", which turns off every
// reinterpretation of names: the checks above are the only ones.
#include "base/input_file.h"

#include "base/input_file_tally.h"
#include "base/wide_text_win32.h"
#include "base/windows_names_win32.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <vector>

#include <windows.h>
#include <winioctl.h>

namespace {

const char* const k_link_kind = "a link (a junction, symbolic link or other reparse point), which is never followed";

class handle {
public:
    explicit handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~handle() { reset(); }
    handle(handle&& o) noexcept : m_h(o.release()) {}
    handle& operator=(handle&& o) noexcept {
        reset(o.release());
        return *this;
    }
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;

    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h;
    }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(m_h);
        m_h = h;
    }

private:
    HANDLE m_h;
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The parts of a name beneath the folder, "." dropped and ".." taken back;
// false with the status when it leads out or a part is refused (*kind).
bool split_name(const std::string& name, std::vector<std::string>* parts, file_status* status, const char** kind) {
    if (is_separator(name[0]) || (name.size() >= 2 && name[1] == ':')) {
        *status = file_status::outside;  // absolute, a drive, "\\?\", "\\.\"
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts->empty()) {
                *status = file_status::outside;
                return false;
            }
            parts->pop_back();
            continue;
        }
        if ((*kind = windows_name_refusal(part))) {
            *status = file_status::not_regular;
            return false;
        }
        parts->push_back(part);
    }
    return true;
}

// The working directory as the start of a "\\?\" path, without a separator
// at its end.
bool folder_path(std::wstring* path) {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return false;
    std::wstring cwd(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, &cwd[0]);
    if (length == 0 || length >= size) return false;
    cwd.resize(length);
    while (!cwd.empty() && cwd.back() == L'\\') cwd.pop_back();
    if (cwd.compare(0, 4, L"\\\\?\\") == 0)
        *path = cwd;
    else if (cwd.compare(0, 2, L"\\\\") == 0)
        *path = L"\\\\?\\UNC\\" + cwd.substr(2);  // \\server\share
    else
        *path = L"\\\\?\\" + cwd;
    return true;
}

void set_errno_from_last_error() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            errno = ENOMEM;
            break;
        default:
            errno = EIO;
    }
}

// Opens path as itself (a reparse point is not followed), for reading its
// attributes or, with read, its bytes. Folders open too.
handle open_as_itself(const std::wstring& path, bool read) {
    const DWORD access = read ? GENERIC_READ : FILE_READ_ATTRIBUTES;
    return handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

file_status open_file(const std::string& name, input_file* file) {
    if (name.empty()) {
        errno = ENOENT;
        return file_status::cannot_open;
    }
    std::vector<std::string> parts;
    file_status refused = file_status::cannot_open;
    if (!split_name(name, &parts, &refused, &file->kind)) return refused;
    if (parts.empty()) {
        file->kind = "a directory";  // the folder itself
        return file_status::not_regular;
    }
    std::wstring path;
    if (!folder_path(&path)) {
        set_errno_from_last_error();
        return file_status::cannot_open;
    }
    // The folders on the way, held until the file is open.
    std::vector<handle> folders;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::wstring wide;
        if (!wide_from_utf8(parts[i], &wide)) {
            errno = ENOENT;  // no name of the folder is malformed UTF-8
            return file_status::cannot_open;
        }
        path += L"\\" + wide;
        const bool last = i + 1 == parts.size();
        handle h = open_as_itself(path, last);
        if (!h.valid()) {
            set_errno_from_last_error();
            return file_status::cannot_open;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h.get(), &info)) return file_status::cannot_read;
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            file->kind = k_link_kind;
            return file_status::not_regular;
        }
        if (!last) {
            if (!folder) {
                errno = ENOTDIR;
                return file_status::cannot_open;
            }
            folders.push_back(std::move(h));
            continue;
        }
        if (folder || GetFileType(h.get()) != FILE_TYPE_DISK) {
            file->kind = folder ? "a directory" : "a device";
            return file_status::not_regular;
        }
        ++reading_tally().opened;
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_RDONLY | _O_BINARY);
        if (fd < 0) return file_status::no_memory;
        h.release();  // the descriptor owns it now
        file->stream = _fdopen(fd, "rb");
        if (!file->stream) {
            _close(fd);
            return file_status::no_memory;
        }
        file->size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
        file->identity.device = info.dwVolumeSerialNumber;
        file->identity.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        return file_status::ok;
    }
    return file_status::cannot_open;
}

}  // namespace

file_status open_input_file(const char* name, input_file* file) {
    file->close();
    file->size = 0;
    file->identity = file_identity();
    file->kind = "";
    return open_file(name ? name : "", file);
}

std::vector<std::pair<long long, long long>> stored_ranges(std::FILE* stream, long long end) {
    std::vector<std::pair<long long, long long>> ranges;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    BY_HANDLE_FILE_INFORMATION info;
    long long at = 0;
    // Only a sparse file has holes; the file system lists the parts it holds.
    if (end > 0 && h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE)) {
        FILE_ALLOCATED_RANGE_BUFFER asked, held[64];
        while (at < end && ranges.size() < k_most_stored_ranges) {
            asked.FileOffset.QuadPart = at;
            asked.Length.QuadPart = end - at;
            DWORD bytes = 0;
            const BOOL all = DeviceIoControl(h, FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, held, sizeof held,
                                             &bytes, nullptr);
            if (!all && GetLastError() != ERROR_MORE_DATA) break;  // unknown from here on
            const size_t count = bytes / sizeof held[0];
            for (size_t i = 0; i < count && ranges.size() < k_most_stored_ranges; ++i) {
                const long long start = held[i].FileOffset.QuadPart;
                const long long stop = std::min(end, start + held[i].Length.QuadPart);
                if (stop > start) ranges.emplace_back(start, stop);
                at = stop;
            }
            if (all) {
                at = end;  // only holes are left
                break;
            }
            if (count == 0) break;
        }
    }
    if (at < end) ranges.emplace_back(at, end);  // unknown: counted as stored
    return ranges;
}
