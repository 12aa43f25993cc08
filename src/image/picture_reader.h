#pragma once
// The one path every picture takes, from a file or from memory: a table
// entry per format, each format's header read once into a record, and from
// that record both the plan of the bytes the picture can use (with what it
// claims of the budget) and its decoding.
//
//   origin -> source -> header record -> plan -> bytes of the plan -> decoder
//
// A reader reads no more of a file than its header says the format can use:
// the plan's pieces, never a gap before them or what lies past them.
#include "image/picture_budget.h"
#include "image/picture_source.h"
#include "image/picture_work.h"

#include <cstddef>
#include <memory>

class texture;

// What a decoder is handed besides its header record: the name for the log,
// the source (for the budget) and the work it counts.
struct picture_job {
    const char* name;
    picture_source* source;
    picture_work* work;
};

// A range of the file beyond the header that the picture can use.
struct picture_piece {
    unsigned long long offset = 0;
    unsigned long long length = 0;
};

// What a header says of its file: the pieces to read (at most two; a piece
// running past the end of the file is read up to the end), what the picture
// claims of the budget with the most picture bytes those pieces could hold,
// and the bound of its decoding work.
struct picture_plan {
    static constexpr int k_most_pieces = 2;
    picture_piece pieces[k_most_pieces];
    picture_claim claim = {};
    unsigned long long work_bound = 0;
};

// The plan's pieces read into memory, one after the other.
class picture_bytes {
public:
    // Reads the pieces of plan from the source. A plan of more than a few
    // MiB is first checked against the budget with all it could hold, so
    // that a picture no file could pay for is refused unread. Reading counts
    // a step a byte. False after one error line (or none, when loading is to
    // stop).
    bool read(const picture_plan& plan, picture_job& job);

    const unsigned char* piece(int i) const { return m_data.get() + m_start[i]; }
    // Bytes read of piece i: fewer than planned where the file ends first.
    std::size_t size(int i) const { return m_size[i]; }
    // Whether piece i runs to the end of the file.
    bool reaches_end(int i) const { return m_reaches_end[i]; }

private:
    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_start[picture_plan::k_most_pieces] = {};
    std::size_t m_size[picture_plan::k_most_pieces] = {};
    bool m_reaches_end[picture_plan::k_most_pieces] = {};
};

// The steps of a format that reads its plan into memory, over its header
// record of type Header:
//   parse   reads and checks the first head_bytes of the file (at most
//           k_most_head_bytes; n tells how many there were) into the record;
//           false after one error line. The header's sizes go into t where
//           the loader records them.
//   plan    what of the file the picture can use, from the record alone.
//   decode  the picture, from the record and the bytes of the plan.
constexpr std::size_t k_most_head_bytes = 128;

template <class Header>
struct planned_format {
    std::size_t head_bytes;
    bool (*parse)(const unsigned char* head, std::size_t n, unsigned long long file_size, const char* name,
                  texture* t, Header* header);
    void (*plan)(const Header& header, unsigned long long file_size, picture_plan* plan);
    bool (*decode)(const Header& header, const picture_bytes& bytes, picture_job& job, texture* t);
};

// The course of such a format: the header read once, the plan from it, the
// plan's bytes, the decoder.
template <class Header, const planned_format<Header>* Format>
bool read_planned(picture_source& source, picture_job& job, texture* t) {
    unsigned char head[k_most_head_bytes];
    const std::size_t n = source.read_some(0, head, Format->head_bytes);
    if (!job.work->read(n)) return false;
    Header header;
    if (!Format->parse(head, n, source.size(), job.name, t, &header)) return false;
    picture_plan plan;
    Format->plan(header, source.size(), &plan);
    plan.claim.name = job.name;
    job.work->limit(plan.claim.width, plan.claim.height, plan.work_bound);
    if (!job.work->allows(0)) return false;
    picture_bytes bytes;
    if (!bytes.read(plan, job)) return false;
    return Format->decode(header, bytes, job, t);
}

// Runs convert(first row, rows) over a picture's rows a few at a time,
// counting a step a pixel; false when the work says stop.
template <class Convert>
bool convert_rows(std::size_t rows, std::size_t width, picture_work& work, Convert convert) {
    const std::size_t step = 64;
    for (std::size_t y = 0; y < rows; y += step) {
        const std::size_t count = rows - y < step ? rows - y : step;
        convert(y, count);
        if (!work.add(count * width)) return false;
    }
    return true;
}

// One loader: its name in the log ("loading <name> in <loader>()"), its
// line for a file that cannot be opened and for a picture loaded (%s the
// name), and how it reads a source. A loader that adds to the picture t
// holds (the alpha loader) checks it with ready first and keeps it when it
// fails; every other failure leaves t without pixels.
struct picture_format {
    const char* loader;
    const char* open_error;
    const char* loaded;
    bool (*read)(picture_source& source, picture_job& job, texture* t);
    bool (*ready)(const texture* t, const char* name) = nullptr;
};

// The course of every loader: the "loading" line, the source opened, the
// format's reader with its work counted and timed, the "loaded" line. False
// after one error line, or without one when loading is to stop. work, when
// given, receives what the decoding did.
bool load_picture(const picture_format& format, const picture_origin& origin, texture* t, picture_work* work);

// The first bytes of the origin, for a loader that picks the format from
// them (load_tga, load_bmp); n is set to how many there were. False after
// one error line (open_error when the file cannot be opened).
bool read_head(const picture_origin& origin, const char* open_error, unsigned char* head, std::size_t* n);
