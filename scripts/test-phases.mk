# The phases of ./test.sh, which runs them with scripts/run-phases.sh after
# its packages phase (scripts/phase-rules.mk says how a phase is declared).
# A package group a phase needs is packages-GROUP (scripts/install-deps.sh
# GROUP); a phase whose group could not be installed is skipped, the others
# run.

space := $() $()
# The unit and OpenGL test programs, which the clang and sanitizer phases
# run: all but the end-to-end tests and the window tests, which start the
# real binary or grab the display.
unit_and_gl := base program math image sky particles vegetation render tools
unit_and_gl_labels := '$(subst $(space),|,$(unit_and_gl))'
ctest := scripts/with-xvfb.sh ctest --output-on-failure -j 2
ctest_failures := scripts/ctest-failures.sh "$$PHASE_LOG"
warnings := grep -E 'warning:|error:' "$$PHASE_LOG" | head -n 40
# Every shell script of the tree, the build folders' aside (found when make
# reads this file: a $(shell) in a recipe would run through phase.sh).
shell_scripts := $(shell find . \( -path './build*' -o -path ./.git -o -path ./test-logs \) -prune -o \
    -type f \( -name '*.sh' -o -path ./.ci/run \) -print | sort)

phases += runner
runner.title := runner (the phases' own test: a failing step, a warning)
runner.needs := packages-program
runner.steps := scripts/runner-test.sh
runner.show := ^runner-test:

phases += build
build.title := build (program, tools, micro-benchmarks, tests; a warning fails it)
build.needs := packages-program
build.steps := scripts/no-warnings.sh scripts/build.sh build
build.failure = $(warnings); tail -n 5 "$$PHASE_LOG"

phases += tests
tests.title := tests (unit, OpenGL, end-to-end)
# (matplotlib: a test draws the bench's figures with scripts/plot-bench.py)
tests.needs := build packages-plots
tests.steps := $(ctest) --test-dir build
tests.show := tests passed|tests failed
tests.failure = $(ctest_failures)

# Without optimisation or debugging information: clang's warnings do not
# depend on them, and the build takes a quarter less CPU time.
phases += clang
clang.title := clang (build with clang++, unit and OpenGL tests; a warning fails it)
clang.needs := packages-program packages-fuzzing
define clang.steps
CC=clang CXX=clang++ scripts/no-warnings.sh scripts/build.sh build-clang -DCMAKE_BUILD_TYPE=None
$(ctest) --test-dir build-clang -L $(unit_and_gl_labels)
endef
clang.show := tests passed
clang.failure = $(warnings); $(ctest_failures)

phases += scripts
scripts.title := scripts (shellcheck)
scripts.needs := packages-program
define scripts.steps
shellcheck --severity=warning $(shell_scripts)
echo "shellcheck: $(words $(shell_scripts)) scripts, no warning"
endef
scripts.show := ^shellcheck:

phases += stacks
stacks.title := stacks (sdl12-compat, zink, softpipe)
stacks.needs := build packages-sdl12-compat packages-zink
stacks.steps := scripts/stacks-smoke.sh build
stacks.show := ^[a-z0-9-]+: |^stacks:

phases += desktops
desktops.title := desktops (compositor, no window, Wayland)
desktops.needs := build packages-desktops packages-sdl12-compat
desktops.steps := scripts/desktops-smoke.sh build
desktops.show := ^seen: |^desktops:

# The Windows build (mingw-w64) and its tests under Wine, beside the Linux
# build's forest, data and bench (scripts/windows-smoke.sh).
phases += windows
windows.title := windows (the Windows build, its tests and the zip's forest.exe under Wine)
windows.needs := build packages-windows
windows.steps := scripts/windows-smoke.sh build
windows.show := ^windows: |pixels|CR LF|^line ends aside|^Ctrl\+C reached|^status line|: Passed, |^identical|^a hard-linked|^status 1

phases += sanitizer-build
sanitizer-build.title := sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)
sanitizer-build.needs := packages-program
sanitizer-build.steps := scripts/build.sh build-asan -DFOREST_SANITIZE=ON -DFOREST_BENCH=OFF -- \
    $(addprefix test_,$(unit_and_gl)) forest-bench forest-data
sanitizer-build.failure = $(warnings); tail -n 5 "$$PHASE_LOG"

phases += sanitizer-tests
sanitizer-tests.title := sanitizer tests
sanitizer-tests.needs := sanitizer-build
sanitizer-tests.steps := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    $(ctest) --test-dir build-asan -L $(unit_and_gl_labels)
sanitizer-tests.show := tests passed|tests failed
sanitizer-tests.failure = $(ctest_failures)

phases += sanitizer-flight
sanitizer-flight.title := sanitizer flight (forest-bench, every mode)
sanitizer-flight.needs := sanitizer-build
sanitizer-flight.steps := scripts/with-xvfb.sh scripts/sanitizer-flight.sh
sanitizer-flight.show := sanitizer report

phases += fuzz-build
fuzz-build.title := fuzz build (clang, libFuzzer, ASan + UBSan)
fuzz-build.needs := packages-program packages-fuzzing
fuzz-build.steps := ./fuzz.sh 0

phases += fuzzing
fuzzing.title := fuzzing (every target 20 s, all at once)
fuzzing.needs := fuzz-build
fuzzing.steps := ./fuzz.sh 20
fuzzing.show := executions

include $(dir $(lastword $(MAKEFILE_LIST)))phase-rules.mk
