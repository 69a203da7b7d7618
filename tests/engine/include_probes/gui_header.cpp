// Must not compile against the engine's include root: a header of the platform's windows.
#include "platform/gui/property_page.h"
