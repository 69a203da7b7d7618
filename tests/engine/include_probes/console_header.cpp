// Must not compile against the engine's include root: a console header.
#include "console/console_app.h"
