#pragma once
// An advisory lock on a whole file, by which a process tells the others that
// the file is in use: it keeps out only those who ask for the same lock.
// Reading and writing the file stay free to everyone, the holder included
// through the other descriptors it opens.

enum class file_lock_result {
    taken,        // held until the descriptor and every copy of it is closed
    in_use,       // another holds it: in another process, or through another
                  // opening of the file in this one
    unsupported,  // the file system keeps no such locks
};

// Takes the lock on the file open as fd, without waiting.
file_lock_result lock_file(int fd);
