#pragma once
// Texts of the Windows error codes the platform layer reports (the system's message table).
#include <string>

#include "platform/win_types.h"

namespace plat {
// CP932 message text of a Windows error code, without a trailing line break; "" when the code
// has no message.
std::string SystemMessageText(DWORD code);
}  // namespace plat
