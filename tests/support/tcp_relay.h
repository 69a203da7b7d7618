#pragma once
// A stand-in server for the share tests: listens on a loopback address's SMB port and either
// never answers (Silent) or relays to a real server until the test freezes it (a server that
// stops answering in the middle of a transfer), optionally after a delay each way.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace testrelay {

class TcpRelay {
 public:
  // target empty: accept connections and never answer. Binding port 445 needs root: ok() is
  // false when the address cannot be taken.
  TcpRelay(const std::string& address, const std::string& target);
  ~TcpRelay();
  bool ok() const { return listenFd_ >= 0; }
  // Stops relaying once this many bytes went from the client to the server (0: at once).
  void FreezeAfter(std::uint64_t bytes) { freezeAfter_ = bytes; }
  void Thaw() { freezeAfter_ = UINT64_MAX; }
  // Holds what it relays this long in each direction (a distant server); set before connecting.
  void SetDelay(int milliseconds) { delayMs_ = milliseconds; }
  std::uint64_t ClientBytes() const { return clientBytes_; }
  int Connections() const { return connections_; }
  // The connections it relays now.
  int Open() const { return open_; }

 private:
  void Loop();
  std::string target_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::atomic<std::uint64_t> freezeAfter_{UINT64_MAX};
  std::atomic<std::uint64_t> clientBytes_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  std::atomic<int> delayMs_{0};
  std::thread thread_;
};

}  // namespace testrelay
