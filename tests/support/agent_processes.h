#pragma once
// The share agents this test process runs for one server, and the processes around them as
// /proc shows them.
#include <poll.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/smb_agent_client.h"

namespace agenttest {

inline std::vector<pid_t> AgentsOf(const std::string& server) { return plat::smb::AgentPidsOf(server); }

// True when the process behind pidfd has ended within ms.
inline bool Ends(int pidfd, int ms) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

// The parent of pid; -1 when pid is gone or has ended (a zombie not yet reaped).
inline pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  pid_t ppid = -1;
  rest >> state >> ppid;
  return state == "Z" || state == "X" ? -1 : ppid;
}

// The running processes whose parent is pid.
inline std::set<pid_t> ChildrenOf(pid_t pid) {
  std::set<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ParentOf(std::stoi(name)) == pid) out.insert(std::stoi(name));
  }
  return out;
}

// The running processes of program whose command line holds argument.
inline std::set<pid_t> ProcessesOf(const std::string& program, const std::string& argument) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::canonical(program, ec);
  std::set<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::filesystem::read_symlink(e.path() / "exe", ec) != exe || ec) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(args.begin(), args.end(), '\0', ' ');
    if (args.find(argument) != std::string::npos && ParentOf(std::stoi(name)) > 0) out.insert(std::stoi(name));
  }
  return out;
}

}  // namespace agenttest
