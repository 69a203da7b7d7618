/*
 * Gives CurrentUserName converted from UTF-8 by cp932::FromUtf8; an empty name gives nullopt.
 */
#include "platform/network_user.h"

#include "platform/cp932.h"
#include "platform/task_scheduler.h"

namespace plat {
std::optional<std::string> GetNetworkUserName() {
  const std::string name = CurrentUserName();
  if (name.empty()) return std::nullopt;
  return cp932::FromUtf8(name);
}
}  // namespace plat
