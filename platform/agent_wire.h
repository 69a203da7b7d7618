#pragma once
// The frames the console and its share agents exchange over a socket pair: a 32-bit length,
// then the payload. Requests start with an Op, replies with a Reply kind; integers are
// little-endian, texts a 32-bit length and their bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plat::smb::wire {

enum class Op : std::uint8_t {
  Hello = 1,       // server (UTF-8), workgroup, user, password, client timeout in ms
  Connect,         // share path, Logon: logs on and checks the share, replies with a Windows code
  Stat,            // path, tell-missing-folder flag -> find data
  List,            // folder -> count, find data..., refused count, (find data, reason)...
  SetAttributes,   // path, attributes
  MakeDirectory,   // path
  RemoveFile,      // path
  RemoveDirectory, // path
  Rename,          // from, to, replace flag
  SetWriteTime,    // path, file time, accessed-now flag
  DiskFree,        // path -> disk space
  Volume,          // path -> volume information
  Copy,            // from, to, fail-if-exists flag, destination state, destination attributes
  ReadAll,         // path, largest size -> bytes
  WriteFile,       // path, open mode, bytes: creates or truncates as the mode says
  WriteAll,        // path, bytes: the whole-file write with its checks
  // During a copy that asked for helpers (Reply::Helpers): another agent of the same server lent
  // to it, its socket attached; no reply. The copy hands it ranges and has given it back, idle,
  // by the copy's result; after a failed copy its state is unknown.
  Helper,
  CopyRange,       // from, to, offset, length: moves that range of an existing file -> bytes moved
  StopRange,       // the range in progress ends at its next chunk; no reply
};

// What a Connect asks beside the logon.
enum class Logon : std::uint8_t {
  kCheck,            // the share checked
  kFurther,          // only logged on: another agent of the same credentials checked the share
  kCheckWithVolume,  // checked, and the share's volume queried for the job that comes next
};

enum class Reply : std::uint8_t {
  Progress = 1,  // bytes moved so far (keeps a long request alive)
  Result,        // Windows code (0: success), then the request's own fields
  Temporary,     // a copy's temporary file, as soon as it is made (removed by the console when
                 // the copy's agent is stopped)
  Helpers,       // a large copy could move ranges over this many more agents (Op::Helper)
};

// Largest frame either side accepts.
constexpr std::uint32_t kMaxFrame = 64u << 20;

// A copy's file from kRangesFrom bytes on moves ranges over helpers (Reply::Helpers): one for
// each kBytesPerHelper, up to kMostHelpers.
constexpr std::uint64_t kRangesFrom = 32u << 20;
constexpr std::uint64_t kBytesPerHelper = 32u << 20;
constexpr std::uint32_t kMostHelpers = 3;
constexpr std::uint32_t HelpersFor(std::uint64_t size) {
  return size < kRangesFrom ? 0 : static_cast<std::uint32_t>(size / kBytesPerHelper < kMostHelpers ? size / kBytesPerHelper : kMostHelpers);
}

class Writer {
 public:
  Writer& U8(std::uint8_t v);
  Writer& U32(std::uint32_t v);
  Writer& U64(std::uint64_t v);
  Writer& Str(std::string_view s);
  Writer& Find(const fs::FindData& d);
  // The payload with its length in front.
  std::string Frame() const;

 private:
  std::string buf_;
};

class Reader {
 public:
  explicit Reader(std::string_view payload) : rest_(payload) {}
  std::uint8_t U8();
  std::uint32_t U32();
  std::uint64_t U64();
  std::string Str();
  fs::FindData Find();
  // False once a read ran past the end.
  bool ok() const { return ok_; }

 private:
  bool Take(std::size_t n, const char*& at);
  std::string_view rest_;
  bool ok_ = true;
};

// Blocking helpers for the agent's side (and the console's sends) on a socket: false when the
// peer is gone (no SIGPIPE).
bool WriteAll(int fd, std::string_view data);
bool ReadFrame(int fd, std::string& payload);

// One message of a sequenced-packet socket with a descriptor attached (none when fd < 0), and
// its reading: the message's size (0 at the end, -1 on an error), attached the descriptor it
// carried (close-on-exec), -1 when none.
bool SendWithDescriptor(int socket, const void* data, std::size_t size, int fd);
long ReceiveWithDescriptor(int socket, void* data, std::size_t size, int& fd);

}  // namespace plat::smb::wire
