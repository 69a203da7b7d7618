#pragma once
// The window tests' profile context: the console's windows of the profile models, built once by
// the tests' main (gui_main.cpp).
#include "profiles/profile_context.h"

const CProfileContext& WindowContext();
