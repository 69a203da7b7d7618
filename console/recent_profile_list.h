#pragma once
// The recent-profile lists live with the profiles, in the engine.
#include "profiles/recent_profile_list.h"
