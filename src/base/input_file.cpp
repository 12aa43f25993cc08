/*
 * Reads files of the data folder into memory, whole or just their start. Each reader opens through
 * open_for, which clears the result first. read_into then allocates, reads and adds the bytes to
 * the reading tally. Failures return a file_status that describe_read_failure puts into words.
 */
#include "base/input_file.h"

#include "base/input_file_tally.h"

#include <new>

namespace {

// The common start of the two readers: the open file, or the status.
file_status open_for(const char* name, file_bytes* out, input_file* file) {
    out->data.reset();
    out->size = 0;
    out->file_size = 0;
    out->kind = "";
    const file_status status = open_input_file(name, file);
    // Copied whatever the status, so describe_read_failure can name a file that is not regular.
    out->kind = file->kind;
    out->file_size = file->size;
    return status;
}

file_status read_into(std::FILE* f, std::size_t count, bool whole, file_bytes* out) {
    // At least one byte, so an empty file still gets a buffer.
    out->data.reset(new (std::nothrow) unsigned char[count > 0 ? count : 1]);
    if (!out->data) return file_status::no_memory;
    out->size = std::fread(out->data.get(), 1, count, f);
    // Counted even when the read then fails.
    reading_tally().bytes_read += out->size;
    // A whole read that comes up short, say because the file shrank after open, fails.
    if (std::ferror(f) != 0 || (whole && out->size != count)) {
        out->data.reset();
        out->size = 0;
        return file_status::cannot_read;
    }
    return file_status::ok;
}

}  // namespace

void input_file::close() {
    if (stream) std::fclose(stream);
    // Nulled so a later close, as in the destructor, does nothing.
    stream = nullptr;
}

file_status identify_file(const char* name, file_identity* identity, const char** kind) {
    input_file file;
    const file_status status = open_input_file(name, &file);
    *identity = file.identity;
    *kind = file.kind;
    return status;
}

// Clips each range to [start, end) and sums the overlaps: ranges (0,100) and (200,300) with start
// 50 and end 250 give 50 + 50 = 100.
long long stored_bytes(const std::vector<std::pair<long long, long long>>& ranges, long long start, long long end) {
    long long bytes = 0;
    for (const auto& r : ranges) {
        const long long a = r.first > start ? r.first : start;
        const long long b = r.second < end ? r.second : end;
        if (b > a) bytes += b - a;
    }
    return bytes;
}

file_status read_whole_file(const char* name, std::size_t largest, file_bytes* out) {
    input_file file;
    const file_status status = open_for(name, out, &file);
    if (status != file_status::ok) return status;
    // Checked before allocating; a negative reported size is refused too.
    if (out->file_size < 0 || static_cast<unsigned long long>(out->file_size) > largest) {
        out->largest = largest;
        return file_status::too_large;
    }
    return read_into(file.stream, static_cast<std::size_t>(out->file_size), true, out);
}

file_status read_file_start(const char* name, std::size_t count, file_bytes* out) {
    input_file file;
    const file_status status = open_for(name, out, &file);
    if (status != file_status::ok) return status;
    // A shorter file is not an error here: size holds what was read.
    return read_into(file.stream, count, false, out);
}

std::string describe_read_failure(file_status status, const file_bytes& file) {
    switch (status) {
        case file_status::outside:
            return "is refused: it leads outside the data folder";
        case file_status::not_regular:
            return std::string("is ") + file.kind + ", not a regular file";
        case file_status::too_large:
            return "is too large (" + std::to_string(file.file_size) + " bytes, at most " +
                   std::to_string(file.largest) + ")";
        case file_status::no_memory:
            return "could not be read: out of memory";
        case file_status::cannot_read:
            return "could not be read";
        default:
            return "could not be opened";
    }
}
