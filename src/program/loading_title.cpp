/*
 * Shows loading progress in the window's caption: the scope member registers show with this
 * object, so each file that is reported rewrites the title with the file's name escaped.
 */
#include "program/loading_title.h"

#include "base/log_text.h"
#include "platform/app.h"

#include <string>

// m_app is declared, and so set, before m_scope, which is given this.
loading_title::loading_title(app* a) : m_app(a), m_scope(loading_title::show, this) {}

void loading_title::preparing() {
    if (m_app) m_app->set_caption("forest: preparing the first view");
}

void loading_title::show(void* self, const char* file, int number, int count) {
    loading_title& t = *static_cast<loading_title*>(self);
    if (!t.m_app) return;
    const std::string title = "forest: loading " + escape_text(file) + " (" + std::to_string(number) + " of " +
                              std::to_string(count) + ")";
    t.m_app->set_caption(title.c_str());
}
