// Must not compile as an engine source: a quoted include of a window header beside the source.
#include "server_result_list_wnd.h"
