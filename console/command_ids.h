#pragma once
// The command ids of the consoles are in the resource ids (ID_...).
#include "resources/resource_ids.h"
