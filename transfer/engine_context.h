#pragma once
// What the engine takes from the program that runs it, handed to it rather than read from the
// console's globals: the descrambler bound at start-up and the key passed with every call.
#include <array>
#include <memory>

#include "descrambler/vrn_translate.h"

class CLogFolder;

struct CEngineContext {
  VrnTranslateFn pfnTranslate = nullptr;  // null: received catalogs stay as received
  std::array<unsigned char, 16> programKey{};
  // The run's log folder (transfer/page_log.h): made once, given up once it did not answer.
  std::shared_ptr<CLogFolder> logFolder;
};
