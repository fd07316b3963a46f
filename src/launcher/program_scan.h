// Finding every .gpe and .gpu program below a directory, depth first.
#pragma once

const int kProgramMax = 256;

// path: a kPathBuf buffer holding the directory; used as work area.
void ScanPrograms(char* path);
