#include "platform/app.h"
#include "render/gl_renderer.h"

#include <new>

void app_renderer(app* a) {
    renderer* r = new (std::nothrow) gl_renderer();
    a->set_renderer(r);
    g_renderer = r;
    a->set_widescreen(true);
}
