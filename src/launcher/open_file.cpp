// Stand-in until opening files lands.
#include "launcher/open_file.h"

void OpenFile(const char* path) { (void)path; }
