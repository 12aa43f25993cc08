// forest-shots DATA_DIR OUT_DIR: draws the generated tree through the
// program's own renderer, model instances, tree pool and sky, near and far,
// as the program draws it, and writes the frames as PNG files (plus the 64
// impostor pictures and the skins as sheets).
// Runs in DATA_DIR so that the model's skin paths resolve as in forest.
#include "png_writer.h"
#include "read_back.h"

#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "render/gl_renderer.h"
#include "render/texture.h"
#include "sky/sky_dome.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int k_width = 800, k_height = 450;

struct frame {
    int width, height;
    std::vector<uint8_t> rgba;  // top row first
};

// The program's window (its buffer sizes, depth buffer fallback and
// reasons), with the pointer left free; open until the process ends.
bool open_window(std::string* why) {
    static sdl_app* window = new sdl_app();
    if (window->open_window()) return true;
    *why = window->m_init_failure;
    return false;
}

camera look(float px, float py, float pz, float tx, float ty, float tz) {
    camera c;
    c.place(px, py, pz, tx, ty, tz, 0, 0, 1);
    return c;
}

// The sky as the program draws it: the dome of the world set-up, coloured by
// the same sun, centred on the viewer. Below the horizon the screen keeps the
// clear colour, the dark green ground of every frame. Texturing, which the
// impostor pictures leave on, is switched off first, as a frame meets it.
void draw_sky(renderer& r, const camera& c, const sky_dome& sky) {
    glDisable(GL_TEXTURE_2D);
    r.set_camera_rotation(&c);
    r.draw_colored_strip(sky.m_vertices, sky.m_indices, sky.m_num_indices);
}

frame read_frame() {
    frame f{k_width, k_height, flip_rows(read_back_pixels(0, 0, k_width, k_height, 4), k_width, k_height, 4)};
    for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 255;
    return f;
}

frame render(gl_renderer& r, const camera& c, const sky_dome& sky, const std::vector<model_instance*>& trees) {
    r.clear_buffers();
    draw_sky(r, c, sky);
    r.set_camera(&c);
    for (model_instance* t : trees) {
        t->update(0);
        t->draw(&r, &c);
    }
    r.draw_queued_meshes(&c);
    glFinish();
    frame f = read_frame();
    SDL_GL_SwapBuffers();
    return f;
}

// A part of a frame, enlarged by whole pixels.
frame zoom(const frame& f, int x0, int y0, int w, int h, int scale) {
    frame z{w * scale, h * scale, std::vector<uint8_t>(static_cast<size_t>(w) * scale * h * scale * 4)};
    for (int y = 0; y < z.height; ++y)
        for (int x = 0; x < z.width; ++x)
            for (int k = 0; k < 4; ++k)
                z.rgba[(static_cast<size_t>(y) * z.width + x) * 4 + k] =
                    f.rgba[(static_cast<size_t>(y0 + y / scale) * f.width + x0 + x / scale) * 4 + k];
    return z;
}

// The pool's pictures, 8 to a row, over a light checkerboard that shows
// their transparent background.
frame impostor_sheet(const tree_pool& pool) {
    const int n = pool.m_impostor_count, size = k_impostor_size, per_row = 8;
    const int rows = (n + per_row - 1) / per_row;
    frame s{per_row * size, rows * size, std::vector<uint8_t>(static_cast<size_t>(per_row) * size * rows * size * 4)};
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int i = 0; i < n; ++i) {
        glBindTexture(GL_TEXTURE_2D, pool.m_impostors[i]->m_id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const int ox = (i % per_row) * size, oy = (i / per_row) * size;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(size - 1 - y) * size + x) * 4];
                const double a = p[3] / 255.0;
                const int check = ((x / 8 + y / 8) % 2) ? 225 : 190;
                uint8_t* o = &s.rgba[(static_cast<size_t>(oy + y) * s.width + ox + x) * 4];
                for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(p[k] * a + check * (1 - a));
                o[3] = 255;
            }
        }
    }
    return s;
}

// The model's skins side by side, as loaded (rows bottom-up in memory),
// over the checkerboard.
frame skin_sheet(const model_instance& m) {
    int width = 0, height = 0;
    for (int i = 0; i < m.m_mesh_count; ++i) {
        const texture* t = m.m_meshes[i]->m_skin;
        if (!t || !t->m_data) continue;
        width += t->m_width;
        height = std::max(height, t->m_height);
    }
    frame s{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 255)};
    int ox = 0;
    for (int i = 0; i < m.m_mesh_count; ++i) {
        const texture* t = m.m_meshes[i]->m_skin;
        if (!t || !t->m_data) continue;
        const int bytes = t->m_format == 1 ? 4 : 3;
        for (int y = 0; y < t->m_height; ++y) {
            for (int x = 0; x < t->m_width; ++x) {
                const uint8_t* p = &t->m_data[(static_cast<size_t>(t->m_height - 1 - y) * t->m_width + x) * bytes];
                const double a = bytes == 4 ? p[3] / 255.0 : 1.0;
                const int check = ((x / 8 + y / 8) % 2) ? 225 : 190;
                uint8_t* o = &s.rgba[(static_cast<size_t>(y) * s.width + ox + x) * 4];
                for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(p[k] * a + check * (1 - a));
            }
        }
        ox += t->m_width;
    }
    return s;
}

bool save(const std::string& dir, const std::string& name, const frame& f) {
    const std::string path = dir + "/" + name;
    const file_writers::bytes file = file_writers::png(f.width, f.height, 4, f.rgba);
    const bool ok = !file.empty() && file_writers::write_file(path, file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

// A tiny fixed generator for the forest shot's tree positions.
unsigned next_random(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: forest-shots DATA_DIR OUT_DIR\n");
        return 2;
    }
    std::string out = argv[2];
    if (out[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) out = std::string(cwd) + "/" + out;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "forest-shots: cannot enter %s\n", argv[1]);
        return 1;
    }
    std::string why;
    if (!open_window(&why)) {
        std::fprintf(stderr, "forest-shots: no OpenGL window: %s\n", why.c_str());
        return 1;
    }
    gl_renderer r;
    r.init(k_width, k_height, false, true, 32, 8, 0);

    // The world set-up's sky and sun.
    sky_dome sky(60.0f, 5, 5);
    sky.set_sun(color(1, 1, 1, 1), 1.0f, 20.0f, 0.0f, 60.0f);
    sky.compute_colors();
    sky.compute_lighting();
    model_instance oak;
    if (!load_md3("models/mapobjects/oak/", "oak3.md3", &oak)) return 1;
    // The skin sheet below reads the pictures after they are drawn.
    for (int i = 0; i < oak.m_mesh_count; ++i)
        if (oak.m_meshes[i]->m_skin) oak.m_meshes[i]->m_skin->m_keep_pixels = true;
    // Stood on the ground as the world set-up does.
    oak.set_position(vec3(oak.m_position.x, oak.m_position.y, -oak.m_min.z));
    tree_pool pool;
    pool.m_model = &oak;
    model_instance* tree = pool.acquire(0, 0, 0, 0, 0);
    tree->set_position(vec3(0, 0, -tree->m_min.z));
    pool.create_impostors(&r, k_impostor_directions);

    bool ok = true;
    const std::vector<model_instance*> one{tree};
    ok = save(out, "tree_near.png", render(r, look(3.6f, -3.5f, 1.75f, 0, 0, 3.2f), sky, one)) && ok;
    ok = save(out, "tree_lit_side.png", render(r, look(10.9f, 21.4f, 1.75f, 0, 0, 4.6f), sky, one)) && ok;
    ok = save(out, "tree_shaded_side.png", render(r, look(-10.9f, -21.4f, 1.75f, 0, 0, 4.6f), sky, one)) && ok;
    ok = save(out, "tree_across_light.png", render(r, look(-21.4f, 10.9f, 1.75f, 0, 0, 4.6f), sky, one)) && ok;
    const frame far = render(r, look(188, -68, 1.75f, 0, 0, 4.0f), sky, one);
    ok = save(out, "tree_far.png", far) && ok;
    ok = save(out, "tree_far_zoom.png", zoom(far, 370, 200, 60, 45, 8)) && ok;
    ok = save(out, "impostors.png", impostor_sheet(pool)) && ok;
    ok = save(out, "skins.png", skin_sheet(oak)) && ok;

    // A stand of trees as the program scatters them: meshes near, pictures far.
    std::vector<model_instance*> stand;
    unsigned state = 7;
    for (int i = 0; i < 700; ++i) {
        const float x = static_cast<float>(next_random(state) % 600) - 100;
        const float y = static_cast<float>(next_random(state) % 600) - 300;
        if (x < 8 && x > -30 && std::fabs(y) < 12) continue;
        model_instance* t = pool.acquire(x, y, 0, 0, 0);
        t->set_position(vec3(x, y, -t->m_min.z));
        stand.push_back(t);
    }
    ok = save(out, "forest.png", render(r, look(-20, 0, 1.75f, 0, 0, 3.0f), sky, stand)) && ok;
    return ok ? 0 : 1;
}
