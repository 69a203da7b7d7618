// Must not compile as a resources source: a quoted include that climbs into the platform's windows.
#include "../platform/gui/property_page.h"
