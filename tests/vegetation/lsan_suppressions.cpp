// Under the sanitizer build, LeakSanitizer reads this list at exit. Xlib keeps
// a few strings from opening the display until the process ends; they are
// the X library's, not ours, and must not fail the OpenGL tests of this
// program. Every leak from our own code is still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\n"; }
