// Must not compile as an engine source: a quoted include that climbs out of the include root.
#include "../console/console_app.h"
