#pragma once
// The program's watch over the data folder's loading. The loaders know
// nothing of windows or events: they tell where the loading is (a file
// starts; how many files are to come) and ask whether to stop, between files
// and every so often inside a long decode, giving up quietly when told yes.
// The program installs its observer for the time of the loading, which shows
// the progress and answers the question; without one installed nothing is
// counted or told, and the answer is no.

// What the program watches the loading with; called on the main thread.
class loading_observer {
public:
    virtual ~loading_observer() = default;
    // Whether to stop the loading (a quit was asked for).
    virtual bool stop_wanted() = 0;
    // A file starts loading: its name, its number (from 1) and how many files
    // the loading holds in all, or 0 while that is not known yet. The number
    // never goes down, and a total, once given, stays the same (a file past
    // it, which only a plan that left files out brings, comes with 0).
    virtual void file_starts(const char* file, int number, int total) = 0;
};

// While one lives, its observer watches the loading, counted from nothing.
// Scopes do not nest: a new one replaces the observer until it ends, when
// there is none again.
class loading_observer_scope {
public:
    explicit loading_observer_scope(loading_observer* observer);
    ~loading_observer_scope();
    loading_observer_scope(const loading_observer_scope&) = delete;
    loading_observer_scope& operator=(const loading_observer_scope&) = delete;
};

// Asks the observer whether to stop. Once it has answered yes, the answer
// stays yes (without asking again) until the scope ends.
bool stop_requested();

// The loading's plan: count more files are to be loaded, of which naming
// (once read) name further files of their own (a model its skins), each
// with one call of loading_names. The total is known once every file that
// names others has done so.
void loading_expects(int count, int naming = 0);
// A file being read names count further files to load (0 for none).
void loading_names(int count);
// The next file starts loading.
void loading_starts(const char* file);
