// Compiles against the engine's include root: engine headers with the platform headers they use.
#include "database/catalog_item.h"
#include "profiles/config_dest.h"
#include "profiles/config_list_ctrl.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"
