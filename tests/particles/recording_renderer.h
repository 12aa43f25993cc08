#pragma once
#include "null_renderer.h"

#include <vector>

// A renderer that records the textured strips it is asked to draw and
// ignores everything else.
class recording_renderer : public null_renderer {
public:
    struct strip {
        const mesh_vertex* vertices;
        int first, count;
    };
    std::vector<strip> strips;

    void draw_textured_strip(const mesh_vertex* v, int first, int count) override {
        strips.push_back({v, first, count});
        m_triangles += count;
    }
};
