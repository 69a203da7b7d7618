#pragma once
// What the engine takes from the program that runs it, handed to it rather than read from the
// console's globals: the descrambler bound at start-up and the key passed with every call.
#include <array>

#include "descrambler/vrn_translate.h"

struct CEngineContext {
  VrnTranslateFn pfnTranslate = nullptr;  // null: received catalogs stay as received
  std::array<unsigned char, 16> programKey{};
};
