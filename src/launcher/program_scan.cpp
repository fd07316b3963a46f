// Stand-in until program discovery lands.
#include "launcher/program_scan.h"

void ScanPrograms(char* path) { (void)path; }
