// Stand-in until the directory scan lands.
#include "filer/directory_scan.h"

void DirectoryScan(char* path) { (void)path; }
void BuildEntryTable() {}
