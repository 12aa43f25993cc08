/*
 * Records the trees that update has just given mesh copies: prepare adds a pool copy the first
 * time it dresses, and release_far, run each frame, undresses and drops the copies that are no
 * longer near.
 */
#include "vegetation/near_trees.h"

#include "vegetation/model_instance.h"

void near_trees::prepare(model_instance* t, const camera* c, float angle) {
    if (!t->is_near(c)) {
        t->update_world_bounds();
        return;
    }
    const bool had_copies = t->m_meshes != nullptr;
    t->update(angle);
    if (!had_copies && t->m_meshes && t->m_prototype) m_trees.push_back(t);
}

void near_trees::release_far(const camera* c) {
    size_t kept = 0;
    for (model_instance* t : m_trees) {
        if (t->m_meshes && t->is_near(c))
            m_trees[kept++] = t;
        else
            t->undress();
    }
    m_trees.resize(kept);
}
