#pragma once
// The name of the user that network connections are made as when no account is given: the
// logged-on user of this process.
#include <optional>
#include <string>

namespace plat {
// Code page 932; nullopt when the name cannot be found or code page 932 cannot hold it.
std::optional<std::string> GetNetworkUserName();
}  // namespace plat
