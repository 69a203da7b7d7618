/*
 * Encodes and decodes the messages exchanged with agents. Writer appends little-endian integers,
 * length-prefixed strings and find records to a buffer, and Frame prefixes that buffer with its
 * 4-byte length. Reader takes the same fields back in the same order, so Find's field order in
 * Writer and Reader must match. WriteAll and ReadFrame move frames over a socket, retrying on
 * EINTR. The descriptor pair carries one file descriptor beside a payload through SCM_RIGHTS.
 */
#include "platform/agent_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::smb::wire {

Writer& Writer::U8(std::uint8_t v) {
  buf_.push_back(static_cast<char>(v));
  return *this;
}

Writer& Writer::U32(std::uint32_t v) {
  // Lowest byte first: 0x01020304 is pushed as 04 03 02 01.
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

Writer& Writer::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

// "ab" becomes 02 00 00 00 'a' 'b'; Reader::Str reads the count first.
Writer& Writer::Str(std::string_view s) {
  U32(static_cast<std::uint32_t>(s.size()));
  buf_.append(s);
  return *this;
}

Writer& Writer::Find(const fs::FindData& d) {
  return U32(d.attributes).U64(d.size).U64(d.lastWriteTime).Str(d.name).U64(d.fileId).U64(d.changeTime);
}

// The length counts only the payload, not these 4 bytes, matching what ReadFrame expects.
std::string Writer::Frame() const {
  std::string out;
  out.reserve(buf_.size() + 4);
  const auto n = static_cast<std::uint32_t>(buf_.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out += buf_;
  return out;
}

// Failure is sticky: once a field is short, every later read yields 0 or empty even if bytes
// remain, so the caller can check ok() once after all fields.
bool Reader::Take(std::size_t n, const char*& at) {
  if (!ok_ || rest_.size() < n) {
    ok_ = false;
    return false;
  }
  at = rest_.data();
  rest_.remove_prefix(n);
  return true;
}

std::uint8_t Reader::U8() {
  const char* p;
  return Take(1, p) ? static_cast<std::uint8_t>(*p) : 0;
}

std::uint32_t Reader::U32() {
  const char* p;
  if (!Take(4, p)) return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

std::uint64_t Reader::U64() {
  const char* p;
  if (!Take(8, p)) return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

std::string Reader::Str() {
  const std::uint32_t n = U32();
  const char* p;
  // A length beyond what remains fails here without allocating.
  if (!Take(n, p)) return {};
  return std::string(p, n);
}

fs::FindData Reader::Find() {
  fs::FindData d;
  d.attributes = U32();
  d.size = U64();
  d.lastWriteTime = U64();
  d.name = Str();
  d.fileId = U64();
  d.changeTime = U64();
  return d;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // A peer that is gone fails the write instead of ending this process with SIGPIPE.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send of 0 bytes is treated as failure, so the loop cannot spin.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {
// End of stream before n bytes counts as failure, so a truncated frame is never taken as whole.
bool ReadExactly(int fd, char* at, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, at, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}
}  // namespace

bool ReadFrame(int fd, std::string& payload) {
  unsigned char head[4];
  if (!ReadExactly(fd, reinterpret_cast<char*>(head), 4)) return false;
  const std::uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
  // The limit is checked before resize, so a corrupt header cannot force a huge allocation.
  if (n > kMaxFrame) return false;
  payload.resize(n);
  return ReadExactly(fd, payload.data(), n);
}

bool SendWithDescriptor(int socket, const void* data, std::size_t size, int fd) {
  iovec iov{const_cast<void*>(data), size};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // With fd < 0 only the payload is sent, with no control data.
  if (fd >= 0) {
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  ssize_t n;
  do {
    n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A partial send counts as failure; nothing retries the rest.
  return n == static_cast<ssize_t>(size);
}

long ReceiveWithDescriptor(int socket, void* data, std::size_t size, int& fd) {
  fd = -1;
  iovec iov{data, size};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = space;
  msg.msg_controllen = sizeof space;
  ssize_t n;
  do {
    // A received descriptor is opened close-on-exec, so child processes do not inherit it.
    n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  // When several descriptors arrive, the last one read is kept.
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    }
  }
  return static_cast<long>(n);
}

}  // namespace plat::smb::wire
