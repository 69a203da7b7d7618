// Must not compile against the engine's include root: the window half of an engine class.
#include "transfer/server_result_list_wnd.h"
