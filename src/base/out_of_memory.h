#pragma once
// How the system meets an allocation that fails. Each allocation follows one
// of two rules, by whether the system has an answer to its failure:
//
// 1. Checked. Memory whose size comes from outside the code (a file's header
//    or counts, a caller's argument: a picture, a model's arrays, the sky's
//    rings, a patch of blades) and memory the frame can do without (a
//    container's growth, a near tree's mesh copies, an impostor picture).
//    The size is checked against the limits first; the memory is taken with
//    new (std::nothrow); a refusal logs one error line (once, where
//    thousands of objects would fail alike) and leaves the object empty and
//    usable: the file counts as not loaded, the tree is not drawn near.
// 2. Required. Everything else: the objects the program cannot run without
//    (the application, the renderer, the world's objects made at start-up,
//    each tree), and small objects whose number the limits above bound (a
//    skin's texture, names, the loaders' standard containers). Plain new;
//    when it fails the program ends with one line on standard error,
//    "forest: out of memory", and status 1.
//
// Functions that cannot fail return nothing; one that can says so in its
// result.
//
// A failing plain new ends in std::terminate (the program catches no
// exception); the handler below turns that into the line and the status. A
// new-handler could not do it: new (std::nothrow) calls the new-handler too,
// so one that ended the program would end it for checked allocations as well.

// Installs the handler; called first thing at start-up. Any other reason for
// std::terminate keeps the C++ library's handling (the exception named,
// abort).
void end_program_when_out_of_memory();
