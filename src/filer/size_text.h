// The size column of the filer: decimal KB, MB and GB, tenths cut not rounded.
#pragma once

// out holds at least 32 bytes.
void FormatSizeText(long long size, char* out);
