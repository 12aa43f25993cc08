#include "bench_options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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
    "  --result FILE     where --one-run writes its per-frame figures\n"
    "  --switch-distance D   trees nearer than D are drawn as meshes\n"
    "  --trees N             the flight's forest holds N trees\n"
    "  --frames-out FILE     write every frame's picture to FILE\n"
    "  --compare-with FILE   compare every frame with the pictures in FILE\n"
    "  --pictures PREFIX     where the compared flight saves its worst frames\n";

// A switch distance: a positive number of units, at most the size of the world.
bool parse_distance(const char* text, double* d) {
    char* end = nullptr;
    *d = std::strtod(text, &end);
    return end != text && (*end == '\0' || *end == ',') && std::isfinite(*d) && *d > 0 && *d <= 100000;
}

bool parse_distances(const char* text, std::vector<double>* list) {
    list->clear();
    for (const char* p = text;; ++p) {
        double d;
        if (!parse_distance(p, &d)) return false;
        list->push_back(d);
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
        const long n = std::strtol(p, &end, 10);
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p)) || (*end != '\0' && *end != ',') || n > 100000)
            return false;
        list->push_back(int(n));
        if (*end == '\0') return list->size() <= 16;
        p = end;
    }
}

}  // namespace

bool parse(int argc, char** argv, options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "forest-bench: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(k_usage, stdout);
            std::exit(0);
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a == "--compare") {
            o->compare = true;
        } else if (a == "--distances" || a == "--switch-distance") {
            if (!(v = value(a.c_str()))) return false;
            std::vector<double> list;
            if (!parse_distances(v, &list) || (a == "--switch-distance" && list.size() != 1)) {
                std::fprintf(stderr, "forest-bench: %s needs %s between 0 and 100000 (not %s)\n", a.c_str(),
                             a == "--distances" ? "up to 16 distances, separated by commas," : "a distance", v);
                return false;
            }
            if (a == "--distances")
                o->distances = list;
            else
                o->switch_distance = list[0];
        } else if (a == "--trees") {
            if (!(v = value(a.c_str()))) return false;
            if (!parse_tree_counts(v, &o->trees)) {
                std::fprintf(stderr,
                             "forest-bench: --trees needs up to 16 counts from 0 to 100000, separated by commas "
                             "(not %s)\n",
                             v);
                return false;
            }
        } else if (a == "--mode" || a == "--one-run") {
            if (!(v = value(a.c_str()))) return false;
            const std::string m = v;
            if (m == "all" && a == "--mode") continue;
            if (m != "impostors" && m != "meshes" && m != "floor") {
                std::fprintf(stderr, "forest-bench: unknown mode %s\n", v);
                return false;
            }
            if (a == "--mode")
                o->modes = {m};
            else
                o->one_run = m;
        } else if (a == "--frames" || a == "--runs" || a == "--screenshot-frame") {
            if (!(v = value(a.c_str()))) return false;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            const long least = a == "--screenshot-frame" ? 0 : 1;
            if (*v == '\0' || *end != '\0' || n < least || n > 1000000) {
                std::fprintf(stderr, "forest-bench: %s needs a whole number of at least %ld\n", a.c_str(), least);
                return false;
            }
            (a == "--frames" ? o->frames : a == "--runs" ? o->runs : o->screenshot_frame) = int(n);
        } else if (a == "--json" || a == "--screenshot" || a == "--data" || a == "--result" || a == "--log" ||
                   a == "--frames-out" || a == "--compare-with" || a == "--pictures") {
            if (!(v = value(a.c_str()))) return false;
            std::string* const target = a == "--json"           ? &o->json
                                        : a == "--screenshot"   ? &o->screenshot
                                        : a == "--data"         ? &o->data
                                        : a == "--result"       ? &o->result
                                        : a == "--log"          ? &o->log
                                        : a == "--frames-out"   ? &o->frames_out
                                        : a == "--compare-with" ? &o->compare_with
                                                                : &o->pictures;
            *target = v;
        } else {
            std::fprintf(stderr, "forest-bench: unknown option %s\n%s", a.c_str(), k_usage);
            return false;
        }
    }
    if (!o->one_run.empty() && o->result.empty()) {
        std::fprintf(stderr, "forest-bench: --one-run needs --result\n");
        return false;
    }
    // Each count once, in the order given.
    std::vector<int> counts;
    for (int n : o->trees)
        if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    o->trees = counts;
    o->main_trees = std::find(counts.begin(), counts.end(), k_tree_count) != counts.end() ? k_tree_count : counts[0];
    return true;
}

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

bool settle(options* o, const char* argv0) {
    o->json = absolute(o->json);
    o->screenshot = absolute(o->screenshot);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, size_t(n)) : std::string(argv0);
    const size_t slash = exe.rfind('/');
    const std::string exe_dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    if (o->data.empty()) o->data = exe_dir + "/data";
    o->data = absolute(o->data);
    if (o->log.empty()) o->log = exe_dir + "/forest-bench.log";
    o->log = absolute(o->log);
    if (o->screenshot_frame >= o->frames && !o->screenshot.empty()) {
        std::fprintf(stderr, "forest-bench: --screenshot-frame %d is beyond the %d frames of the flight\n",
                     o->screenshot_frame, o->frames);
        return false;
    }
    // A comparison needs both flights, the meshes flight first.
    if (!o->distances.empty()) o->compare = true;
    if (o->compare) {
        for (const char* m : {"impostors", "meshes"})
            if (std::find(o->modes.begin(), o->modes.end(), m) == o->modes.end()) o->modes.push_back(m);
        std::stable_partition(o->modes.begin(), o->modes.end(), [](const std::string& m) { return m == "meshes"; });
    }
    // The compared flight's pictures go next to the JSON.
    const bool json_named = o->json.size() > 5 && o->json.compare(o->json.size() - 5, 5, ".json") == 0;
    o->pictures = o->json.empty() ? absolute("forest-bench") : json_named ? o->json.substr(0, o->json.size() - 5)
                                                                           : o->json;
    return true;
}
