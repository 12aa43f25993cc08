/*
 * Reads the byte ranges a format's plan names into one buffer and runs the course every loader
 * shares. load_picture opens a picture_source, starts the work counter, hands the source to the
 * format's read function, and always passes that function's result through finish so that its time
 * is charged. read_head opens a separate source only to look at the first bytes.
 */
#include "image/picture_reader.h"

#include "base/loading_observer.h"
#include "base/logger.h"
#include "image/image_util.h"

#include <algorithm>
#include <new>

namespace {

// Plans up to this size are read without asking the budget first: their
// decoders say more precisely what is wrong with them.
const unsigned long long k_read_without_asking = 1 << 20;
// Bytes read at a time, so that a long read can be stopped.
const std::size_t k_read_step = 4 << 20;

}  // namespace

bool picture_bytes::read(const picture_plan& plan, picture_job& job) {
    picture_source& source = *job.source;
    const unsigned long long file_size = source.size();
    unsigned long long total = 0;
    for (int i = 0; i < picture_plan::k_most_pieces; ++i) {
        const picture_piece& p = plan.pieces[i];
        // Each piece is clamped to the file, so a piece running past the end is read up to the
        // end. For example, in a 1000-byte file, offset 900 and length 500 become 900 and 100;
        // offset 2000 becomes 1000 with length 0. Both set reaches_end.
        const unsigned long long offset = std::min(p.offset, file_size);
        const unsigned long long length = std::min(p.length, file_size - offset);
        // Pieces lie end to end in the one buffer, each starting where the previous one's clamped
        // bytes stopped.
        m_start[i] = static_cast<std::size_t>(total);
        m_size[i] = static_cast<std::size_t>(length);
        m_reaches_end[i] = offset + length == file_size;
        total += length;
    }
    if (total > k_read_without_asking) {
        picture_claim most = plan.claim;
        // The claim is lowered to the bytes the clamped pieces can actually hold, so a header that
        // promises more than the file holds claims no more than the file.
        most.picture_bytes = std::min(most.picture_bytes, total);
        if (!check_picture_budget(most, &source, false)) return false;
    }
    // At least one byte is allocated, so an empty plan still gives a non-null buffer for piece()
    // to point into.
    m_data.reset(new (std::nothrow) unsigned char[total > 0 ? total : 1]);
    if (!m_data) {
        g_log.error("Unable to allocate memory to read %s", job.name);
        return false;
    }
    for (int i = 0; i < picture_plan::k_most_pieces; ++i) {
        const unsigned long long offset = std::min(plan.pieces[i].offset, file_size);
        for (std::size_t done = 0; done < m_size[i];) {
            // A 10 MiB piece is read as 4, 4 and 2 MiB. After each step, add may end the read by
            // the bound, the folder's time or a stop request.
            const std::size_t step = std::min(k_read_step, m_size[i] - done);
            if (!source.read(offset + done, m_data.get() + m_start[i] + done, step)) {
                g_log.error("Unable to read %s", job.name);
                return false;
            }
            if (!job.work->add(step)) return false;
            done += step;
        }
    }
    return true;
}

bool load_picture(const picture_format& format, const picture_origin& origin, texture* t, picture_work* work) {
    // A format with ready (the alpha loader) keeps t on failure. Every other format clears it
    // through drop_picture.
    auto fail = [&]() { return format.ready ? false : drop_picture(t); };
    if (stop_requested()) return fail();
    g_log.info("loading %s in %s()", origin.name, format.loader);
    // This check runs before the source is opened, so a picture unfit for the check fails without
    // reading the file and keeps its pixels.
    if (format.ready && !format.ready(t, origin.name)) return false;
    picture_source source;
    if (!source.open(origin, format.open_error)) return fail();
    picture_work own;
    // When the caller passes no work, a local one counts the decoding.
    picture_job job = {origin.name, &source, work ? work : &own};
    job.work->start(origin.name);
    // finish runs even when read failed, so the time spent is still charged to the folder.
    if (!job.work->finish(format.read(source, job, t))) return fail();
    g_log.info(format.loaded, origin.name);
    return true;
}

// *n is both the room in head and, on return, the number of bytes found.
bool read_head(const picture_origin& origin, const char* open_error, unsigned char* head, std::size_t* n) {
    picture_source source;
    if (!source.open(origin, open_error)) return false;
    *n = source.read_some(0, head, *n);
    return true;
}
