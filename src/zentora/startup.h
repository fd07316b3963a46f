// ZENTORA's start-up: from the first SDL call to the browse loop.
#pragma once

// Runs start-up and then the browse loop; never returns.
__attribute__((noreturn)) void StartUp();
// The four probe files, as bits 0..3.
int ProbeModel();
