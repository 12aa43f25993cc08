#pragma once
#include "picture.h"

// The pictures of the forest, painted from fixed seeds.

// Oak bark, 128 x 256, tiling in both directions: grey-brown plates split by
// dark vertical fissures.
picture paint_bark();
// Four sprays of lobed leaves on twigs, one per 128 x 128 quarter of a
// 256 x 256 picture; alpha 255 on leaves and twigs, 0 elsewhere.
picture paint_leaves();
// Ground cover, 256 x 256, tiling: short grass blades over soil.
picture paint_grass();
