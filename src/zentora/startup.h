// Start-up and the way back to the console's system menu.
#pragma once

// Runs start-up and then the browse loop; never returns.
__attribute__((noreturn)) void StartUp();
// Returns only when the system menu program cannot be started.
void ReturnToSystemMenu();
// The four probe files, as bits 0..3.
int ProbeModel();
