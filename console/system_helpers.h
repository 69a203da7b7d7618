#pragma once
// The system helpers of the console library live in the platform layer, below the engine.
#include "platform/system_helpers.h"
