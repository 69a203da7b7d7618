// Compiles against the engine's include root: engine headers with the platform headers they use.
#include "profiles/config_list_ctrl.h"
#include "profiles/transfer_file_item.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"
