#include "zentora/startup.h"
#include "platform/companion.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  int status = plat::Init(argc, argv);
  if (status >= 0) return status;
  // The viewer it starts comes back to it through these.
  plat::ShareWithCompanions();
  StartUp();
}
