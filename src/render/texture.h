#pragma once

// A picture in main memory: rows of R, G, B(, A) bytes from the bottom row
// up, tightly packed (the 24-bit BMP loader keeps rows padded to 4 bytes).
class image {
public:
    image();
    virtual ~image();
    image(const image&) = delete;
    image& operator=(const image&) = delete;

    // Makes the picture available to the graphics API; nothing for a plain image.
    virtual void upload() {}

    // Frees the current buffer and allocates width x height x bpp / 8 zeroed
    // bytes, recording the sizes. Null (and an error line) on failure; the
    // texture then holds no buffer and keeps its old sizes.
    unsigned char* allocate(int width, int height, int bpp);
    // Frees the current buffer and allocates size zeroed bytes; sizes untouched.
    unsigned char* allocate_bytes(int size);
    // Frees the current buffer and takes ownership of buffer (from new[]).
    void set_data(unsigned char* buffer);

    char m_name[64];
    int m_width;
    int m_height;
    int m_bpp;     // bits per pixel of m_data: 24 or 32
    int m_format;  // 0 = RGB, 1 = RGBA
    unsigned char* m_data;
    // Byte alignment of the rows of m_data for the upload: 1 for the tightly
    // packed rows of every loader, 4 for the 24-bit BMP loader's padded rows.
    // allocate and allocate_bytes reset it to 1.
    int m_row_alignment;
    // Whether m_data stays after an upload (it does unless its owner says
    // nothing reads it again, when the driver's copy is all that is kept).
    bool m_keep_pixels;
};

// An image plus its OpenGL texture name, created on first upload.
class texture : public image {
public:
    texture();

    // Generates a new texture name and, when there are pixels, builds the
    // mipmaps from them and logs the upload; then releases the pixels unless
    // m_keep_pixels is set. A picture whose sides are not powers of two is
    // first scaled to the sides GLU gives it (upload_side), a strip of rows
    // at a time; when the program asks to stop meanwhile (stop_requested),
    // the texture keeps its name without a picture and nothing is logged.
    void upload() override;

    unsigned int m_id;
    // The most texels a side of a 32-bit picture is drawn from; 0: no limit.
    // A 32-bit picture is minified from its full-size level alone (the
    // impostor pictures need that: the frame buffer replaces that level
    // only), so where it is drawn far smaller than it is, neighbouring
    // fragments fetch texels far apart, and a picture larger than the
    // processor's caches makes nearly every fetch a miss. A larger picture
    // is drawn from a copy reduced to this size.
    int m_max_side;
};

// The side GLU gives a picture's side for its mipmaps: the power of two
// below it, or the one above for sides from 3 x 2^k up.
unsigned long long upload_side(int side);
