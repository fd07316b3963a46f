// Stand-in until the size column lands.
#include "filer/size_text.h"

void FormatSizeText(long long size, char* out) { (void)size; out[0] = '\0'; }
