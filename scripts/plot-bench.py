#!/usr/bin/python3
"""Draws forest-bench's figures as PNG pictures beside its JSON files.

Usage: scripts/plot-bench.py FILE.json...

For each FILE.json that forest-bench wrote (--json), writes next to it the
figures the file holds data for:
  FILE-frame-time.png      frame time along the flight, one line per mode,
                           the first turn shaded (needs per-frame frame times)
  FILE-switch-distance.png frame time and picture difference against the
                           switch distance (a --distances run)
  FILE-forest-size.png     frame time and peak memory against the trees drawn
                           (a --trees run of two or more forest sizes)
Says which figures a file has no data for. Exits with status 1 when a file
cannot be read or holds none of them, 2 on a bad command line.
"""
import json
import math
import os
import sys

# matplotlib.pyplot, imported when there is something to draw: a file that
# is not a bench report is refused at once.
plt = None
matplotlib = None

# forest-bench's flight turns on the spot for its first 120 frames
# (flight::k_turn_frames), then walks and approaches a tree.
FIRST_TURN_FRAMES = 120
# The switch distance of the program, in world units.
PROGRAM_DISTANCE = 60.0
# Every picture has this size: 1200 x 750 pixels.
SIZE_INCHES = (12.0, 7.5)
DPI = 100
# One colour per mode, the same in every figure.
MODE_COLOURS = {"impostors": "#1f77b4", "meshes": "#d62728", "floor": "#2ca02c"}
MODE_TEXT = {
    "impostors": "impostors (the program: far trees as billboards)",
    "meshes": "meshes (every tree in full)",
    "floor": "floor (clear, sky and swap only)",
}
DIFFERENCE_COLOUR = "#9467bd"


class BenchError(Exception):
    """A JSON file that is not forest-bench's, or lacks what a figure needs."""


def finite(values):
    return all(isinstance(v, (int, float)) and math.isfinite(v) for v in values)


def number(record, key, where):
    value = record.get(key) if isinstance(record, dict) else None
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not math.isfinite(value):
        raise BenchError(f"{where}: \"{key}\" is missing or not a number")
    return float(value)


def save(fig, path):
    fig.savefig(path, dpi=DPI, metadata={"Software": None})
    plt.close(fig)
    print(f"plot-bench: wrote {path}")


def new_figure(rows):
    global plt, matplotlib
    if plt is None:
        import matplotlib
        matplotlib.use("Agg")  # files only, no display
        import matplotlib.pyplot
        import matplotlib.ticker
        plt = matplotlib.pyplot
    fig, axes = plt.subplots(rows, 1, figsize=SIZE_INCHES, sharex=True, squeeze=False, layout="constrained")
    return fig, [row[0] for row in axes]


def plot_frame_time(report, path):
    """Frame time of every frame of each mode's flight; None without the data."""
    per_frame = report.get("per_frame")
    if not isinstance(per_frame, dict):
        return "no per-frame figures (\"per_frame\")"
    series = {}
    for mode in MODE_COLOURS:
        ms = per_frame.get(mode, {}).get("frame_ms") if isinstance(per_frame.get(mode), dict) else None
        if isinstance(ms, list) and ms and finite(ms):
            series[mode] = ms
    if not series:
        return "no per-frame frame times (\"per_frame\" -> mode -> \"frame_ms\")"
    fig, (ax,) = new_figure(1)
    frames = max(len(ms) for ms in series.values())
    ax.axvspan(-0.5, min(FIRST_TURN_FRAMES, frames) - 0.5, color="#ffe9a8", zorder=0,
               label=f"first turn (frames 0-{FIRST_TURN_FRAMES - 1})")
    # The program's mode last, on top of the others where they cross.
    for mode in sorted(series, key=lambda m: m == "impostors"):
        ms = series[mode]
        ax.plot(range(len(ms)), ms, color=MODE_COLOURS[mode], linewidth=1.2, label=MODE_TEXT[mode])
    ax.set_yscale("log")
    # Plain numbers on the log scale (1, 2, 5, 10, 20 ms ...), not powers of ten.
    ax.yaxis.set_major_locator(matplotlib.ticker.LogLocator(subs=(1, 2, 5)))
    ax.yaxis.set_major_formatter(matplotlib.ticker.FuncFormatter(lambda v, _: f"{v:g}"))
    ax.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.set_xlim(-0.5, frames - 0.5)
    ax.set_xlabel(f"frame (one every {report.get('time_step_s', 0.1):g} s of flight time)")
    ax.set_ylabel("frame time (ms, log scale)")
    runs = report.get("runs", 1)
    each = f"each frame the median of {runs} runs" if isinstance(runs, int) and runs > 1 else "one run"
    ax.set_title(f"Frame time along the flight, {report.get('trees', '?')} trees ({each})")
    ax.grid(True, which="both", alpha=0.3)
    legend_in_mode_order(ax, "upper right")
    save(fig, path)
    return None


def legend_in_mode_order(ax, where):
    """The legend with the modes in the order impostors, meshes, floor."""
    handles, labels = ax.get_legend_handles_labels()
    rank = {text: i for i, text in enumerate(MODE_TEXT.values())}
    order = sorted(range(len(labels)), key=lambda i: rank.get(labels[i], -1))
    ax.legend([handles[i] for i in order], [labels[i] for i in order], loc=where)


def curve_mode(distance):
    """The mode forest-bench names the impostors flight at a switch distance."""
    return "impostors" if abs(distance - PROGRAM_DISTANCE) < 1e-9 else f"impostors at {distance:g}"


def plot_switch_distance(report, path):
    curve = report.get("switch_curve")
    if not isinstance(curve, list) or not curve:
        return "no switch-distance curve (\"switch_curve\", a --distances run)"
    modes = report.get("modes", {})
    distances, median, p95, difference = [], [], [], []
    for i, point in enumerate(curve):
        where = f"switch_curve[{i}]"
        d = number(point, "distance", where)
        mode = curve_mode(d)
        if mode not in modes:
            raise BenchError(f"{where}: no flight \"{mode}\" in \"modes\"")
        distances.append(d)
        median.append(number(modes[mode], "median_ms", mode))
        p95.append(number(modes[mode], "p95_ms", mode))
        difference.append(number(point, "diff_mean_median", where))
    fig, (top, bottom) = new_figure(2)
    top.plot(distances, median, "o-", color=MODE_COLOURS["impostors"], label="impostors, median")
    top.plot(distances, p95, "s--", color=MODE_COLOURS["impostors"], alpha=0.6, label="impostors, 95th percentile")
    if "meshes" in modes:
        top.axhline(number(modes["meshes"], "median_ms", "meshes"), color=MODE_COLOURS["meshes"],
                    linestyle=":", label="meshes (every tree in full), median")
    top.set_ylabel("frame time (ms)")
    top.set_ylim(bottom=0)
    top.set_title(f"Switch distance: nearer trees drawn as meshes, farther ones as billboards "
                  f"({report.get('trees', '?')} trees)")
    bottom.plot(distances, difference, "o-", color=DIFFERENCE_COLOUR,
                label="mean difference to the meshes picture, median over the frames")
    bottom.set_ylabel("picture difference (0-255 per channel)")
    bottom.set_ylim(bottom=0)
    bottom.set_xlabel("switch distance (world units)")
    for ax in (top, bottom):
        ax.axvline(PROGRAM_DISTANCE, color="#555555", linewidth=0.8)
        ax.grid(True, alpha=0.3)
        ax.legend(loc="best")
    top.annotate(f"the program's distance ({PROGRAM_DISTANCE:g})", (PROGRAM_DISTANCE, 0),
                 xytext=(4, 4), textcoords="offset points", color="#555555")
    save(fig, path)
    return None


def plot_forest_size(report, path):
    counts = report.get("tree_counts")
    if not isinstance(counts, list) or len(counts) < 2:
        return "fewer than two forest sizes (\"tree_counts\", a --trees run)"
    lines = {}  # mode -> [(drawn, median, p95, peak memory, trees)]
    for i, entry in enumerate(counts):
        where = f"tree_counts[{i}]"
        trees = number(entry, "trees", where)
        modes = entry.get("modes") if isinstance(entry, dict) else None
        if not isinstance(modes, dict) or not modes:
            raise BenchError(f"{where}: no \"modes\"")
        for mode, v in modes.items():
            at = f"{where} {mode}"
            lines.setdefault(mode, []).append((number(v, "visible", at), number(v, "median_ms", at),
                                               number(v, "p95_ms", at), number(v, "peak_rss_mib", at), trees))
    fig, (top, bottom) = new_figure(2)
    for mode in sorted(lines, key=lambda m: m == "impostors"):
        points = sorted(lines[mode])
        colour = MODE_COLOURS.get(mode, "#444444")
        drawn = [p[0] for p in points]
        top.plot(drawn, [p[1] for p in points], "o-", color=colour, label=f"{mode}, median")
        top.plot(drawn, [p[2] for p in points], "s--", color=colour, alpha=0.6, label=f"{mode}, 95th percentile")
        bottom.plot(drawn, [p[3] for p in points], "o-", color=colour, label=f"{mode}, peak memory")
    # Each forest's size once, under the top of its points.
    for drawn, trees in sorted({(p[0], p[4]) for points in lines.values() for p in points}):
        highest = max(p[3] for points in lines.values() for p in points if p[4] == trees)
        bottom.annotate(f"{trees:g} trees", (drawn, highest), xytext=(0, 8), textcoords="offset points",
                        ha="center", fontsize=9)
    top.set_ylabel("frame time (ms)")
    top.set_title("Forest size: the same flight over denser forests on the same square")
    bottom.set_ylabel("peak resident memory (MiB)")
    bottom.set_xlabel("trees drawn per frame (median over the flight)")
    for ax in (top, bottom):
        ax.set_ylim(0, ax.get_ylim()[1] * 1.1)  # room above the highest point for its label
        ax.grid(True, alpha=0.3)
        ax.legend(loc="upper left")
    save(fig, path)
    return None


FIGURES = (("frame-time", plot_frame_time), ("switch-distance", plot_switch_distance),
           ("forest-size", plot_forest_size))


def plot_file(path):
    """Writes every figure the file has data for; the count written."""
    try:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as e:
        raise BenchError(f"cannot read {path}: {e}") from e
    if not isinstance(report, dict) or not isinstance(report.get("modes"), dict):
        raise BenchError(f"{path} is not a forest-bench report (no \"modes\")")
    stem = os.path.splitext(path)[0]
    written = 0
    for name, plot in FIGURES:
        try:
            missing = plot(report, f"{stem}-{name}.png")
        except BenchError as e:
            raise BenchError(f"{path}: {e}") from e
        if missing:
            print(f"plot-bench: {path}: {missing}, so no {name} figure")
        else:
            written += 1
    return written


def main(argv):
    if len(argv) < 2 or any(a.startswith("-") for a in argv[1:]):
        print("usage: scripts/plot-bench.py FILE.json...  (draws forest-bench's figures beside each file)",
              file=sys.stderr)
        return 2
    status = 0
    for path in argv[1:]:
        try:
            if plot_file(path) == 0:
                print(f"plot-bench: {path} holds nothing to draw", file=sys.stderr)
                status = 1
        except BenchError as e:
            print(f"plot-bench: {e}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
