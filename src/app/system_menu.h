// The way back to the console's system menu when a program cannot start.
#pragma once

// Returns only when the system menu program cannot be started.
void ReturnToSystemMenu();
// Records why start-up failed, goes back to the system menu and, where there
// is none, ends the program with status 1.
__attribute__((noreturn)) void FailStart(const char* what, const char* why);
