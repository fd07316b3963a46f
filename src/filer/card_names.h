// Names the console's FAT card cannot hold as typed.
#pragma once

// True for a name that vfat refuses (any of "*:<>?\| or a control byte) or
// would store as another name (a trailing dot or space is dropped).
bool CardRefusesName(const char* name);
