#pragma once
#include <cstddef>
#include <vector>

class camera;
class model_instance;

// The trees that currently hold mesh copies with world-space vertices. A
// tree is drawn with its meshes only while it is near the camera; far, its
// billboard needs none of that, so the copies go as soon as a tree is far.
// Memory for the world's vertices then follows the trees near the camera,
// not every tree that has ever been in view.
class near_trees {
public:
    // Readies a tree in view for its draw from c: near, it is updated (a pool
    // copy makes its meshes, which are placed in world space); far, only its
    // world bounds are refreshed.
    void prepare(model_instance* t, const camera* c, float angle);
    // Releases the mesh copies of every tree that is no longer near c, seen
    // or not. Called once per frame, after the trees are drawn.
    void release_far(const camera* c);
    // Forgets every tree without touching it (the trees are being destroyed).
    void clear() { m_trees.clear(); }
    std::size_t count() const { return m_trees.size(); }

private:
    std::vector<model_instance*> m_trees;
};
