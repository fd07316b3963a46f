// Stand-in until the operations menu lands.
#include "filer/operations_menu.h"

int MenuAnchor(int cursorRow) { return cursorRow <= 7 ? cursorRow : cursorRow - 7; }
bool OperationsMenu() { return false; }
