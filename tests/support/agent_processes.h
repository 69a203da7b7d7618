#pragma once
// The share agents this test process runs for one server.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/smb_agent_client.h"

namespace agenttest {

inline std::vector<pid_t> AgentsOf(const std::string& server) { return plat::smb::AgentPidsOf(server); }

}  // namespace agenttest
