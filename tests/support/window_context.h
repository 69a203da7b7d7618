#pragma once
// The window tests' profile context: the console's windows of the profile models, built once by
// the tests' main (gui_main.cpp).
#include "profiles/profile_context.h"

const CProfileContext& WindowContext();

// The window context with the test's questions in place of the windows' own.
inline CProfileContext WindowContextAsking(IProfileUi& ui) {
  CProfileContext context = WindowContext();
  context.pUi = &ui;
  return context;
}
