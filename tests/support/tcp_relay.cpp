/*
 * Binds a listener on port 445 of the given address and, on a thread of its own, accepts
 * connections and pairs each with a fresh connection to the target, copying bytes both ways. The
 * destructor wakes that thread through the stop pipe and joins it before closing the listener and
 * the pipe, so the loop never uses a closed descriptor. The test thread and the loop share only
 * atomics: a freeze threshold on the bytes sent by clients stops all reading, and a delay parks
 * each read chunk in a queue per direction until its due time.
 */
#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace testrelay {
namespace {

int Listen(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(445);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Returns -1 when the target refuses, and the new pair is then kept as a silent one.
int Dial(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(445);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TcpRelay::TcpRelay(const std::string& address, const std::string& target) : target_(target) {
  listenFd_ = Listen(address);
  // When the address or the pipe cannot be had, no thread starts and the destructor only closes
  // what was opened.
  if (listenFd_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { Loop(); });
}

TcpRelay::~TcpRelay() {
  if (thread_.joinable()) {
    (void)!::write(stopPipe_[1], "x", 1);
    thread_.join();
  }
  for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void TcpRelay::Loop() {
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::string bytes;
  };
  struct Pair {
    int client, server;  // server -1: a silent connection
    std::deque<Held> held[2];  // by direction: from the client, from the server
  };
  auto writeAll = [](int fd, const char* data, std::size_t n) {
    std::size_t off = 0;
    while (off < n) {
      // A peer that has gone (an agent killed) fails the write; it does not end the test.
      const ssize_t w = ::send(fd, data + off, n - off, MSG_NOSIGNAL);
      if (w <= 0) break;
      off += static_cast<std::size_t>(w);
    }
  };
  std::vector<Pair> pairs;
  char buf[64 * 1024];
  for (;;) {
    std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    // While frozen no pair asks for input, so poll waits only on the stop pipe and the listener:
    // new connections are still accepted but nothing is read or sent.
    const bool frozen = clientBytes_ >= freezeAfter_;
    int timeoutMs = 50;
    const auto now = Clock::now();
    for (const Pair& p : pairs) {
      fds.push_back({p.client, static_cast<short>(p.server >= 0 && !frozen ? POLLIN : 0), 0});
      fds.push_back({p.server, static_cast<short>(p.server >= 0 && !frozen ? POLLIN : 0), 0});
      for (const auto& queue : p.held) {
        if (queue.empty()) continue;
        // The timeout shrinks to the earliest due chunk, never below 0: one due in 20 ms gives 20,
        // an overdue one gives 0.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - now).count();
        timeoutMs = std::min<int>(timeoutMs, std::max<long long>(wait, 0));
      }
    }
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        ++connections_;
        pairs.push_back({c, target_.empty() ? -1 : Dial(target_), {}});
        ++open_;
      }
    }
    // Held chunks are not flushed while frozen either; they go out after Thaw.
    if (clientBytes_ >= freezeAfter_) continue;
    const auto delay = std::chrono::milliseconds(delayMs_.load());
    // For example, 8 descriptors mean 3 pairs were polled; a fourth accepted above has no revents
    // yet and waits for the next pass.
    const std::size_t polled = (fds.size() - 2) / 2;  // a pair accepted just now was not polled yet
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      Pair& p = pairs[i];
      // Ended and silent pairs stay in the vector and are skipped here.
      if (p.server < 0 || p.client < 0) continue;
      for (int side = 0; side < 2; ++side) {
        const int to = side == 0 ? p.server : p.client;
        if (i < polled && (fds[2 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) {
          const int from = side == 0 ? p.client : p.server;
          const ssize_t n = ::read(from, buf, sizeof buf);
          if (n <= 0) {
            // Either side gone: the pair ends (poll skips the negative descriptors), and what it
            // still held goes nowhere (kept, it would keep the poll from waiting).
            ::close(p.client);
            ::close(p.server);
            p.client = p.server = -1;
            p.held[0].clear();
            p.held[1].clear();
            --open_;
            break;
          }
          // Only bytes from the client count toward the freeze threshold.
          if (side == 0) clientBytes_ += static_cast<std::uint64_t>(n);
          if (delay.count() == 0) {
            writeAll(to, buf, static_cast<std::size_t>(n));
          } else {
            p.held[side].push_back({Clock::now() + delay, std::string(buf, static_cast<std::size_t>(n))});
          }
        }
        auto& queue = p.held[side];
        // Due chunks leave in order on every pass, even when nothing new arrived on this side.
        while (!queue.empty() && queue.front().due <= Clock::now()) {
          writeAll(to, queue.front().bytes.data(), queue.front().bytes.size());
          queue.pop_front();
        }
      }
    }
  }
  // Reached only after a stop request; pairs still open are closed here.
  for (const Pair& p : pairs) {
    if (p.client >= 0) ::close(p.client);
    if (p.server >= 0) ::close(p.server);
  }
}

}  // namespace testrelay
