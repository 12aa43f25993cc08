/*
 * Reads forest-bench's command line into an options struct and then works out what the given
 * options imply. parse walks argv: --help and the two plain flags are handled inline, and every
 * other argument is looked up in a table whose handler parses the argument after it. After the
 * loop, complete drops repeated tree counts and picks the count for the figures table. settle
 * works on the values parse leaves: it makes the paths absolute, puts the data folder and log
 * beside the executable when none were given, checks the screenshot frame and, for a comparison,
 * adds and orders the two modes it needs. Every rejection prints a reason on standard error and
 * returns false.
 */
#include "bench_options.h"

#include "bench_system.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace {

// Printed in full to standard output by --help, and to standard error after an unknown option.
const char* const k_usage =
    "usage: forest-bench [options]\n"
    "\n"
    "Flies the forest scene along a fixed path (a full turn on the spot, a walk of\n"
    "300 units, an approach to within 3 units of a tree) with a fixed time step of\n"
    "0.1 s per frame, and measures each frame. Every flight runs in a fresh process\n"
    "with its own window. Reads the generated assets (see --data).\n"
    "\n"
    "options:\n"
    "  --mode M          impostors, meshes, floor or all (default all):\n"
    "                      impostors  the program as it is (far trees as billboards)\n"
    "                      meshes     every visible tree drawn with its full meshes\n"
    "                      floor      clear, sky and swap only: the least a frame costs\n"
    "  --frames N        stop each flight after N frames (default: the whole flight, 420)\n"
    "  --runs N          fly each mode N times; every figure is the median of the runs\n"
    "                    (default 1)\n"
    "  --json FILE       also write all figures as one JSON object to FILE\n"
    "  --screenshot FILE.png\n"
    "                    save one frame of the first impostors flight as PNG\n"
    "  --screenshot-frame N\n"
    "                    which frame to save, counted from 0 (default 200, on the walk)\n"
    "  --compare         also compare the pictures: every frame of the impostors\n"
    "                    flight against the same frame of the meshes flight (mean\n"
    "                    difference per channel, PSNR, share of pixels off by more\n"
    "                    than 16 of 255, popping); saves the worst frame, its\n"
    "                    difference picture and the popping frame pair as PNG\n"
    "                    next to the JSON (or as forest-bench-*.png here); only\n"
    "                    the first run reads its pictures back\n"
    "  --distances LIST  the switch distance as a curve: also fly the impostors\n"
    "                    mode with trees turning into billboards at each distance\n"
    "                    of the comma-separated LIST (say 20,40,60,120; the\n"
    "                    program's is 60) and compare each with meshes; implies\n"
    "                    --compare\n"
    "  --trees LIST      how many trees stand on the same 1000 x 1000 square: a\n"
    "                    comma-separated list of counts (default 5000, the\n"
    "                    program's). The figures table is of 5000 trees when LIST\n"
    "                    holds 5000, otherwise of its first count; each mode is\n"
    "                    also flown at every other count, and a table shows how\n"
    "                    frame time, culling, billboards, near trees and peak\n"
    "                    memory grow with the count. At most 100000 trees;\n"
    "                    --compare and --distances are flown at the table's count\n"
    "  --data DIR        folder with the assets (default: data/ beside this program)\n"
    "  --log FILE        the flights' log (default: forest-bench.log beside this\n"
    "                    program; no log.txt is written)\n"
    "  --quiet           no progress lines on standard error\n"
    "  --help            this text\n"
    "\n"
    "internal (used by forest-bench itself to run one flight in a child process):\n"
    "  --one-run M       fly mode M once in this process\n"
    "  --result FILE     where --one-run writes its figures, as JSON\n"
    "  --switch-distance D   trees nearer than D are drawn as meshes\n"
    "  --trees N             the flight's forest holds N trees\n"
    "  --frames-out FILE     write every frame's picture to FILE\n"
    "  --compare-with FILE   compare every frame with the pictures in FILE\n"
    "  --pictures PREFIX     where the compared flight saves its worst frames\n";

// A switch distance: a positive number of units, at most the size of the world.
bool parse_distance(const char* text, double* d) {
    // The number must end the text or stop at a comma, so in "40,60" the first call reads 40.
    // "40x", "inf", "0" and "-5" fail, and "1e5" passes as exactly 100000.
    char* end = nullptr;
    *d = std::strtod(text, &end);
    return end != text && (*end == '\0' || *end == ',') && std::isfinite(*d) && *d > 0 && *d <= 100000;
}

// Each pass parses the number at p, jumps p to the comma after it, and the loop's ++p steps past
// that comma. An empty text or a trailing comma, as in "20,", fails because the number parsed at
// the end of the text is empty. More than 16 entries are all parsed first and only rejected at the
// end.
bool parse_distances(const char* text, std::vector<double>* list) {
    list->clear();
    for (const char* p = text;; ++p) {
        double d;
        if (!parse_distance(p, &d)) return false;
        list->push_back(d);
        // parse_distance stopped at a comma or at the end, so the first comma from p is exactly
        // where that number ended.
        p = std::strchr(p, ',');
        if (!p) return list->size() <= 16;
    }
}

// Counts of trees: whole numbers from 0 to 100000, separated by commas, at
// most 16 of them.
bool parse_tree_counts(const char* text, std::vector<int>* list) {
    list->clear();
    for (const char* p = text;; ++p) {
        char* end = nullptr;
        // The isdigit test rejects leading blanks and signs that strtol would otherwise accept,
        // such as " 5" or "+5". "0" is allowed.
        const long n = std::strtol(p, &end, 10);
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p)) || (*end != '\0' && *end != ',') || n > 100000)
            return false;
        list->push_back(int(n));
        if (*end == '\0') return list->size() <= 16;
        // p now points at the comma; the loop's ++p moves to the next count, and a trailing comma
        // fails the isdigit test on the terminating zero.
        p = end;
    }
}

// An option that takes a value: take reads the value into *o, or says on
// standard error why it cannot and returns false. A path goes to the member
// that path names.
struct value_option {
    const char* name;
    // Receives its own table entry, so one handler can serve several option names.
    bool (*take)(const value_option& option, const char* value, options* o);
    // Pointer to a string member of options; only take_path uses it, and every other entry sets it
    // to nullptr.
    std::string options::*path;
};

bool take_distances(const value_option& option, const char* v, options* o) {
    // Shared by --distances, which takes up to 16 values, and --switch-distance, which takes
    // exactly one: "--switch-distance 20,40" fails because the list has two entries.
    const bool curve = std::strcmp(option.name, "--distances") == 0;
    std::vector<double> list;
    if (!parse_distances(v, &list) || (!curve && list.size() != 1)) {
        std::fprintf(stderr, "forest-bench: %s needs %s between 0 and 100000 (not %s)\n", option.name,
                     curve ? "up to 16 distances, separated by commas," : "a distance", v);
        return false;
    }
    if (curve)
        o->distances = list;
    else
        o->switch_distance = list[0];
    return true;
}

bool take_trees(const value_option&, const char* v, options* o) {
    // o->trees is filled in place, so after a bad list it holds the counts read before the
    // failure; parse then stops at once.
    if (parse_tree_counts(v, &o->trees)) return true;
    std::fprintf(stderr, "forest-bench: --trees needs up to 16 counts from 0 to 100000, separated by commas (not %s)\n",
                 v);
    return false;
}

bool take_mode(const value_option& option, const char* v, options* o) {
    // Shared by --mode and --one-run.
    const bool modes = std::strcmp(option.name, "--mode") == 0;
    const std::string m = v;
    // "all" is accepted only for --mode and leaves o->modes untouched; for --one-run it falls
    // through to the unknown-mode error.
    if (m == "all" && modes) return true;
    if (m != "impostors" && m != "meshes" && m != "floor") {
        std::fprintf(stderr, "forest-bench: unknown mode %s\n", v);
        return false;
    }
    // A single named mode replaces the whole list.
    if (modes)
        o->modes = {m};
    else
        o->one_run = m;
    return true;
}

bool take_number(const value_option& option, const char* v, options* o) {
    const std::string name = option.name;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // --screenshot-frame may be 0, while --frames and --runs must be at least 1. The upper limit
    // of 1000000 applies to all three but is not named in the message.
    const long least = name == "--screenshot-frame" ? 0 : 1;
    // The empty-text test is needed because strtol reads "" as 0 with end at the terminating zero,
    // which would otherwise pass for --screenshot-frame.
    if (*v == '\0' || *end != '\0' || n < least || n > 1000000) {
        std::fprintf(stderr, "forest-bench: %s needs a whole number of at least %ld\n", option.name, least);
        return false;
    }
    (name == "--frames" ? o->frames : name == "--runs" ? o->runs : o->screenshot_frame) = int(n);
    return true;
}

bool take_path(const value_option& option, const char* v, options* o) {
    o->*option.path = v;
    return true;
}

// parse needs an exact name match against this table, so --trees serves both the public list and
// the single count a child flight is given.
const value_option k_value_options[] = {
    {"--distances", take_distances, nullptr},
    {"--switch-distance", take_distances, nullptr},
    {"--trees", take_trees, nullptr},
    {"--mode", take_mode, nullptr},
    {"--one-run", take_mode, nullptr},
    {"--frames", take_number, nullptr},
    {"--runs", take_number, nullptr},
    {"--screenshot-frame", take_number, nullptr},
    {"--json", take_path, &options::json},
    {"--screenshot", take_path, &options::screenshot},
    {"--data", take_path, &options::data},
    {"--result", take_path, &options::result},
    {"--log", take_path, &options::log},
    {"--frames-out", take_path, &options::frames_out},
    {"--compare-with", take_path, &options::compare_with},
    {"--pictures", take_path, &options::pictures},
};

// What the options given imply: a single flight needs its result file; each
// count of trees is flown once, in the order given; the figures table is of
// the program's count when it is among them, otherwise of the first.
bool complete(options* o) {
    if (!o->one_run.empty() && o->result.empty()) {
        std::fprintf(stderr, "forest-bench: --one-run needs --result\n");
        return false;
    }
    // Drops repeated counts but keeps the order of first appearance: "5000,200,5000" becomes
    // 5000,200.
    std::vector<int> counts;
    for (int n : o->trees)
        if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    o->trees = counts;
    // The program's count k_tree_count wins even when it is not first; otherwise the first count
    // given is used.
    o->main_trees = std::find(counts.begin(), counts.end(), k_tree_count) != counts.end() ? k_tree_count : counts[0];
    return true;
}

}  // namespace

bool parse(int argc, char** argv, options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(k_usage, stdout);
            // Exits at once, so --help is honoured only if no earlier argument has already made
            // parse return false.
            std::exit(0);
        }
        if (a == "--quiet" || a == "--compare") {
            (a == "--quiet" ? o->quiet : o->compare) = true;
            continue;
        }
        const auto* option = std::find_if(std::begin(k_value_options), std::end(k_value_options),
                                          [&a](const auto& v) { return a == v.name; });
        if (option == std::end(k_value_options)) {
            std::fprintf(stderr, "forest-bench: unknown option %s\n%s", a.c_str(), k_usage);
            return false;
        }
        // An option that takes a value cannot be last on the line.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "forest-bench: %s needs a value\n", a.c_str());
            return false;
        }
        // ++i takes the next argument as the value whatever it looks like, so "--json --quiet"
        // names a JSON file "--quiet". The first handler that fails ends parsing.
        if (!option->take(*option, argv[++i], o)) return false;
    }
    return complete(o);
}

std::string absolute(const std::string& path) {
    std::error_code error;
    // An empty path stays empty, because settle and the flights treat an empty json or screenshot
    // path as "not asked for". If absolute fails, the path is returned as given.
    if (path.empty()) return path;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

bool settle(options* o, const char* argv0) {
    o->json = absolute(o->json);
    o->screenshot = absolute(o->screenshot);
    o->executable = own_executable(argv0);
    const std::filesystem::path parent = std::filesystem::path(o->executable).parent_path();
    // A bare program name has no parent folder, so the defaults then fall back to the current
    // folder.
    const std::string exe_dir = parent.empty() ? std::string(".") : parent.string();
    if (o->data.empty()) o->data = exe_dir + "/data";
    o->data = absolute(o->data);
    if (o->log.empty()) o->log = exe_dir + "/forest-bench.log";
    o->log = absolute(o->log);
    // Checked only when a screenshot is asked for: with 420 frames, --screenshot-frame 420 fails
    // and 419 passes.
    if (o->screenshot_frame >= o->frames && !o->screenshot.empty()) {
        std::fprintf(stderr, "forest-bench: --screenshot-frame %d is beyond the %d frames of the flight\n",
                     o->screenshot_frame, o->frames);
        return false;
    }
    // A comparison needs both flights, the meshes flight first.
    if (!o->distances.empty()) o->compare = true;
    if (o->compare) {
        // Adds whichever of the two modes is missing: --mode impostors --compare gives impostors,
        // meshes.
        for (const char* m : {"impostors", "meshes"})
            if (std::find(o->modes.begin(), o->modes.end(), m) == o->modes.end()) o->modes.push_back(m);
        // Moves meshes to the front while keeping the others in their order, so impostors, meshes
        // becomes meshes, impostors.
        std::stable_partition(o->modes.begin(), o->modes.end(), [](const std::string& m) { return m == "meshes"; });
    }
    // The compared flight's pictures go next to the JSON.
    const bool json_named = o->json.size() > 5 && o->json.compare(o->json.size() - 5, 5, ".json") == 0;
    // With no JSON the prefix is forest-bench in the current folder; "out/run.json" gives
    // "out/run"; any other name, or a bare ".json" (only five characters), is used unchanged.
    o->pictures = o->json.empty() ? absolute("forest-bench") : json_named ? o->json.substr(0, o->json.size() - 5)
                                                                           : o->json;
    return true;
}
