// The two modes meet here, above both: neither the filer nor the launcher
// knows the other.
#pragma once

// Runs launcher mode, then hands its choices back to filer mode: the
// launcher's language becomes App.Language, and filer mode is saved with the
// skin the launcher chose (SkinAny keeps the stored one).
void RunLauncher();
// The filer's Select: launcher mode saved first, so that a program started
// from the launcher comes back to it, then the launcher.
void SwitchToLauncher();
