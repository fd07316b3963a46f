// ZENTORA and its companion programs (the viewer, view.elf): how a program
// that ZENTORA started finds its way back to ZENTORA.
//
// On the console the companion runs in ZENTORA's own folder (its association
// names no folder) and starts ./zentora.gpe there. On a desktop ZENTORA
// leaves in its environment what a companion needs: ZENTORA_PROGRAM (its own
// binary), ZENTORA_ROOT (its storage root) and ZENTORA_SCALE (its scale, when
// not 1), so the companion shares the root and scale and starts the same
// binary again, which takes them from the same environment.
#pragma once

#include <stddef.h>

namespace plat {

// ZENTORA, after Init: exports the variables above (desktop only).
void ShareWithCompanions();
// A companion, before Init. A replay goes on from program to program with
// the script ZENTORA_PAD_NEXT names, as it does through the demo console's
// menu: a companion that ZENTORA started in a replay takes it as its
// ZENTORA_PAD (and ZENTORA_TRACE_NEXT, when set, as its ZENTORA_TRACE, so each
// program of the chain keeps a trace of its own). False when there is none:
// the replay is over, and the companion ends at once (status 0) rather than
// replay ZENTORA's script. A companion run by hand keeps its ZENTORA_PAD.
bool TakeNextScript();
// The console path of a file a companion was given: ZENTORA passes host
// paths, so a path inside the storage root loses the root; any other path is
// taken as a console path already. False when it does not fit size bytes.
bool ConsolePathOf(const char* given, char* out, size_t size);
// Replaces the companion with ZENTORA. In a replay without a next script the
// replay is over: the exec is traced and the companion ends (status 0), so no
// ZENTORA is started that nothing drives; likewise on a desktop where the
// companion was started by hand (no ZENTORA_PROGRAM, no ./zentora.gpe).
// Returns only when ZENTORA could not be started: the program it tried.
const char* StartZentora();

}  // namespace plat
