#pragma once
// The share agents this test process runs for one server (their command line names it).
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace agenttest {

inline std::vector<pid_t> AgentsOf(const std::string& server) {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = e.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < cmd.size()) {
      const std::size_t end = cmd.find('\0', at);
      args.push_back(cmd.substr(at, end - at));
      at = end == std::string::npos ? cmd.size() : end + 1;
    }
    if (args.size() == 3 && args[0].find("varnel-smb-agent") != std::string::npos &&
        args[1] == std::to_string(getpid()) && args[2] == server)
      out.push_back(std::stoi(pid));
  }
  return out;
}

}  // namespace agenttest
