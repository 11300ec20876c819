#include "app/TFMain.h"

// The notices timer's prompt to install a downloaded program version comes with the update check;
// until then there is nothing to offer and the tick goes on.
bool TFMain::OfferProgramUpdate() {
  return true;
}
