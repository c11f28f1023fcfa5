// The options window's script functions, bound to the newest options window while it lives.
#include "game/shell/options_window.h"

TOptions::TOptions() {
  mGlobals.Bind("SaveVolumes", this, &TOptions::SaveVolumes);
  mGlobals.Bind("IsDisplayFullScreen", this, &TOptions::IsDisplayFullScreen);
}
