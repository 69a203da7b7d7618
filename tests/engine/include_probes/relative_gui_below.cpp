// Must not compile as a platform source: a quoted include of a header of the platform's windows.
#include "gui/property_page.h"
