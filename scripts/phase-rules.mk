# The rules that run the phases of a phases file with GNU make (run through
# scripts/run-phases.sh). A phases file declares its phases, then includes
# this file last:
#
#   phases += NAME           a phase (the table lists them in this order)
#   NAME.needs = ...         the phases it needs, and packages-GROUP for each
#                            package group it needs (test.sh's packages phase
#                            installs them): it starts once they all passed,
#                            and never runs if one did not
#   NAME.steps = COMMAND     what it runs, one step a line (a define for more
#                            lines): each line is a recipe line of its own,
#                            run by bash with errexit and pipefail, so a step
#                            that fails fails the phase, whose later steps do
#                            not run
#   NAME.title = TEXT        its name in the messages, "NAME (what it does)"
#                            (the table shows the part before " ("; default
#                            NAME)
#   NAME.show = REGEX        the lines of its log shown when it passes
#   NAME.failure = COMMAND   what a failure shows, from the log "$$PHASE_LOG"
#                            (default: its last 60 lines)
#
# Each line runs through scripts/phase.sh, which logs, times and reports it.

phase_dir := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
PHASE_LOGS ?= test-logs

.DEFAULT_GOAL := all
.PHONY: all list-phases $(phases)
all: $(phases)
$(foreach p,$(phases),$(eval $p: $($p.needs)))

# private: what a phase needs does not inherit these.
$(phases): private SHELL := $(phase_dir)/phase.sh
$(phases): private .SHELLFLAGS = $@
$(phases): private export PHASE_TITLE = $(or $($@.title),$@)
$(phases): private export PHASE_SHOW = $($@.show)
$(phases): private export PHASE_FAILURE = $($@.failure)
$(phases):
	:begin
	$($@.steps)
	:end

# A package group is there when the packages phase reported it installed.
packages-%:
	grep -qx '$* installed' '$(PHASE_LOGS)/packages.groups'

# One line a phase: NAME|NEEDS|TITLE.
list-phases:
	$(foreach p,$(phases),$(info $p|$(strip $($p.needs))|$(or $($p.title),$p)))
