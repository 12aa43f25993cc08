#include "base/file_lock.h"

#include <io.h>

#include <windows.h>

// Windows' byte-range locks are mandatory: the lock is taken on one byte far
// past any file's end, which no read or write reaches, so that it tells the
// other takers alone. It belongs to the handle behind fd and goes with it.
file_lock_result lock_file(int fd) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return file_lock_result::unsupported;
    OVERLAPPED at{};
    at.Offset = 0xfffffffe;
    at.OffsetHigh = 0x7fffffff;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return file_lock_result::taken;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ? file_lock_result::in_use
                                                                              : file_lock_result::unsupported;
}
