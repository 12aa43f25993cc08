#pragma once
// What the data folder's loading is at, for the program to show while it
// lasts (the window's title): whoever loads a file says so as it starts, and
// says how many files it has come to know it will load. The loaders know
// nothing of windows; the program installs a listener for the time of the
// loading. Without one, nothing is told.

// Told, as a file starts, its name, its number (from 1) and how many files
// are known so far.
using loading_listener = void (*)(void* context, const char* file, int number, int count);

// While one lives, the loading's progress goes to its listener, counted from
// nothing. Scopes do not nest: a new one replaces the listener until it ends.
class loading_progress_scope {
public:
    loading_progress_scope(loading_listener listener, void* context);
    ~loading_progress_scope();
    loading_progress_scope(const loading_progress_scope&) = delete;
    loading_progress_scope& operator=(const loading_progress_scope&) = delete;
};

// count more files are to be loaded.
void loading_expects(int count);
// The next file starts loading.
void loading_starts(const char* file);
