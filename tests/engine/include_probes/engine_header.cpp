// Compiles against the engine's include root: an engine header with the platform headers it uses.
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"
