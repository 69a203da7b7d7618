// varnel-smb-agent: the share connections of the console, each in a process of its own. The
// program is the launcher (platform/smb_agent/launcher.h), which sets libsmbclient up once and
// forks a child per connection. A child reads requests from standard input and answers on
// standard output (a socket pair the console made), runs libsmbclient on one thread, and ends
// at the end of its input or with the launcher; a copy whose console is gone stops and removes
// its temporary file first.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/agent_wire.h"
#include "platform/last_error.h"
#include "platform/smb_agent/launcher.h"
#include "platform/smb_agent/range_copy.h"
#include "platform/smb_agent/smb_direct.h"

namespace {

namespace fs = plat::fs;
namespace wire = plat::smb::wire;
using wire::Op;
using wire::Reply;

constexpr int kIn = 0;
constexpr int kOut = 1;

void Send(const wire::Writer& w) {
  if (!wire::WriteAll(kOut, w.Frame())) std::_Exit(0);  // the console is gone
}

wire::Writer Result(DWORD code) {
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(Reply::Result)).U32(code);
  return w;
}

// The outcome of a BOOL call: its code, then fields only on success.
wire::Writer Outcome(BOOL ok) { return Result(ok ? ERROR_SUCCESS : plat::GetLastError()); }

// The console closed its end of the connection: it ended or died.
bool ConsoleGone() {
  pollfd p{kIn, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// A stop that waits while the destination of a copy is being replaced.
bool TermPending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1;
}

// SIGTERM waits while the destination of a copy is being replaced.
void BlockTerm(bool block) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// A request of the copy that lent this agent waits on its input: the range in progress stops.
bool InputWaiting() {
  pollfd p{kIn, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// A far server's copies move their bytes in requests of the negotiated size, several in flight:
// a read from the share keeps the buffer's requests in flight together (a larger buffer, fewer
// pauses between them), a write sends its requests one after another.
std::function<std::uint64_t()> LargestBuffer(const std::string& from) {
  const bool reads = fs::IsSharePath(from);
  return [reads] { return plat::agent::ServerIsFar() ? (reads ? 32u << 20 : 16u << 20) : 1u << 20; };
}

std::vector<char> g_copyBuffer;  // kept between copies
int g_timeoutMs = 0;             // the client's timeout, from the hello

// After a copy that moved more than its small buffer holds: the heap's free memory (the client's
// replies) goes back to the system, so that an agent holds large buffers only while a large file
// is copied.
void GiveBackLargeBuffers(std::uint64_t moved) {
  if (moved > (1u << 20)) malloc_trim(0);
}

// Progress of a long request to the console (or to the copy that lent this agent): at most
// every 250 ms, and only when bytes moved, so that a request that moves nothing still passes
// its deadline. False once the reader is gone.
class ProgressReport {
 public:
  // at once: the last figure, however soon after the one before.
  bool Tell(std::uint64_t bytes, bool atOnce = false) {
    const auto now = std::chrono::steady_clock::now();
    if (bytes <= told_ || (!atOnce && now - last_ < std::chrono::milliseconds(250))) return true;
    last_ = now;
    told_ = bytes;
    wire::Writer w;
    w.U8(static_cast<std::uint8_t>(Reply::Progress)).U64(bytes);
    return wire::WriteAll(kOut, w.Frame());
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::uint64_t told_ = 0;
};

void Handle(wire::Reader& r) {
  fs::detail::Backend& smb = fs::detail::DirectSmbBackend();
  plat::SetLastError(ERROR_SUCCESS);
  const auto op = static_cast<Op>(r.U8());
  switch (op) {
    case Op::Connect: {
      const std::string share = r.Str();
      const auto logon = static_cast<wire::Logon>(r.U8());
      const DWORD c = logon == wire::Logon::kFurther
                          ? plat::agent::LogOnOnly(share)
                          : plat::agent::CheckShare(share, logon == wire::Logon::kCheckWithVolume);
      Send(Result(c));
      return;
    }
    case Op::Stat: {
      const std::string path = r.Str();
      const bool tellMissingFolder = r.U8() != 0;
      fs::FindData d;
      const BOOL ok = tellMissingFolder ? smb.Stat(path, d) : smb.Lookup(path, d);
      wire::Writer w = Outcome(ok);
      if (ok) w.Find(d);
      Send(w);
      return;
    }
    case Op::List: {
      const std::string folder = r.Str();
      std::vector<fs::FindData> items;
      std::vector<fs::RefusedName> refused;
      fs::FindData self;
      const BOOL ok = smb.List(folder, items, &refused, &self);
      wire::Writer w = Outcome(ok);
      if (ok) {
        w.U32(static_cast<std::uint32_t>(items.size()));
        for (const auto& d : items) w.Find(d);
        w.U32(static_cast<std::uint32_t>(refused.size()));
        for (const auto& r : refused) w.Find(r.data).U32(r.reason);
        w.U8(self.name.empty() ? 0 : 1);
        if (!self.name.empty()) w.Find(self);
      }
      Send(w);
      return;
    }
    case Op::SetAttributes: {
      const std::string path = r.Str();
      const DWORD attributes = r.U32();
      Send(Outcome(smb.SetAttributes(path, attributes)));
      return;
    }
    case Op::MakeDirectory: Send(Outcome(smb.MakeDirectory(r.Str()))); return;
    case Op::RemoveFile: Send(Outcome(smb.RemoveFile(r.Str()))); return;
    case Op::RemoveDirectory: Send(Outcome(smb.RemoveDirectory(r.Str()))); return;
    case Op::Rename: {
      const std::string from = r.Str();
      const std::string to = r.Str();
      const bool replace = r.U8() != 0;
      Send(Outcome(smb.Rename(from, to, replace)));
      return;
    }
    case Op::SetWriteTime: {
      const std::string path = r.Str();
      const std::uint64_t time = r.U64();
      const bool accessedNow = r.U8() != 0;
      Send(Outcome(accessedNow ? smb.SetWriteTimeOfNew(path, time) : smb.SetWriteTime(path, time)));
      return;
    }
    case Op::DiskFree: {
      fs::DiskSpace d;
      const BOOL ok = smb.DiskFree(r.Str(), d);
      wire::Writer w = Outcome(ok);
      if (ok) {
        w.U64(d.freeToCaller).U64(d.total).U64(d.totalFree);
        w.U32(d.sectorsPerCluster).U32(d.bytesPerSector).U32(d.freeClusters).U32(d.totalClusters);
      }
      Send(w);
      return;
    }
    case Op::Volume: {
      fs::VolumeInfo v;
      const BOOL ok = smb.Volume(r.Str(), v);
      wire::Writer w = Outcome(ok);
      if (ok) w.Str(v.label).Str(v.fileSystem).U32(v.serialNumber).U32(v.maxComponentLength).U32(v.flags);
      Send(w);
      return;
    }
    case Op::Copy: {
      const std::string from = r.Str();
      const std::string to = r.Str();
      const bool failIfExists = r.U8() != 0;
      fs::detail::CopyOptions options;
      options.destination = static_cast<fs::DestinationState>(r.U8());
      options.destinationAttributes = r.U32();
      options.temporaryMark = r.Str();
      options.buffer = &g_copyBuffer;
      options.largestBuffer = LargestBuffer(from);
      bool gone = false;
      ProgressReport report;
      std::uint64_t own = 0;
      // A large file's ranges go over helpers the console lends (each moves its bytes into the
      // same temporary file); the progress is theirs and this copy's together.
      plat::agent::HelperRanges ranges(
          kIn, g_timeoutMs + 5000,
          [&gone](std::uint32_t wanted) {
            wire::Writer w;
            w.U8(static_cast<std::uint8_t>(Reply::Helpers)).U32(wanted);
            if (!wire::WriteAll(kOut, w.Frame())) gone = true;
          },
          [&] {
            if (!report.Tell(own + ranges.Moved())) gone = true;
          },
          [&gone] { return gone || (gone = ConsoleGone()) || TermPending(); });
      options.ranges = &ranges;
      options.progress = [&](std::uint64_t bytes) {
        own = bytes;
        if (!report.Tell(own + ranges.Moved())) gone = true;
      };
      // Without its console the copy stops and its temporary file is removed before the agent
      // ends (the launcher kills its agents only after a grace).
      // A stop held off while the destination is replaced ends a wait for it to be free.
      options.stopped = [&gone] { return gone || (gone = ConsoleGone()) || TermPending(); };
      // The name goes to the console before any byte: a stop kills this agent outside the
      // critical part, and the console removes the file then.
      options.temporaryMade = [&gone](const std::string& path) {
        wire::Writer w;
        w.U8(static_cast<std::uint8_t>(Reply::Temporary)).Str(path);
        if (!wire::WriteAll(kOut, w.Frame())) gone = true;
      };
      options.enterCritical = [] { BlockTerm(true); };
      options.leaveCritical = [] { BlockTerm(false); };
      const BOOL ok = fs::detail::CopyWith(from, to, failIfExists, options);
      if (ok) report.Tell(own + ranges.Moved(), true);
      GiveBackLargeBuffers(own);
      Send(Outcome(ok));
      return;
    }
    case Op::CopyRange: {
      // A range of a copy that lent this agent; a request waiting on the input (StopRange) ends it.
      const std::string from = r.Str();
      const std::string to = r.Str();
      const std::uint64_t offset = r.U64();
      const std::uint64_t length = r.U64();
      fs::detail::CopyOptions options;
      options.buffer = &g_copyBuffer;
      options.largestBuffer = LargestBuffer(from);
      bool gone = false;
      ProgressReport report;
      options.progress = [&](std::uint64_t bytes) {
        if (!report.Tell(bytes)) gone = true;
      };
      options.stopped = [&gone] { return gone || (gone = ConsoleGone()) || TermPending() || InputWaiting(); };
      std::uint64_t moved = 0;
      const BOOL ok = r.ok() ? plat::agent::CopyRange(from, to, offset, length, options, moved)
                             : plat::Fail(ERROR_INVALID_PARAMETER);
      wire::Writer w = Outcome(ok);
      if (ok) w.U64(moved);
      GiveBackLargeBuffers(moved);
      Send(w);
      return;
    }
    case Op::Helper:
    case Op::StopRange:
      // A helper that came after its copy ended, or a stop after the range ended: no reply.
      return;
    case Op::ReadAll: {
      const std::string path = r.Str();
      const std::uint64_t max = r.U64();
      std::string data;
      const bool ok = smb.ReadAll(path, data, max);
      wire::Writer w = Outcome(ok);
      if (ok) w.Str(data);
      Send(w);
      return;
    }
    case Op::WriteFile: {
      const std::string path = r.Str();
      const auto mode = static_cast<fs::detail::OpenMode>(r.U8());
      const std::string data = r.Str();
      if (mode == fs::detail::OpenMode::Read) {
        Send(Result(ERROR_INVALID_PARAMETER));
        return;
      }
      BOOL ok = FALSE;
      if (auto out = smb.Open(path, mode)) ok = out->Write(data.data(), data.size()) && out->Close();
      Send(Outcome(ok));
      return;
    }
    case Op::WriteAll: {
      const std::string path = r.Str();
      const std::string data = r.Str();
      Send(Outcome(smb.WriteAll(path, data)));
      return;
    }
    case Op::Hello:
      break;
  }
  Send(Result(ERROR_INVALID_FUNCTION));
}

// One connection, in a child of the launcher: the hello with the server and its credentials,
// then requests until the end of the input.
int ServeConnection() {
  std::string payload;
  if (!wire::ReadFrame(kIn, payload)) return 0;
  wire::Reader hello(payload);
  if (static_cast<Op>(hello.U8()) != Op::Hello) return 1;
  const std::string server = hello.Str();
  plat::smb::Credentials credentials;
  credentials.workgroup = hello.Str();
  credentials.user = hello.Str();
  credentials.password = hello.Str();
  const int timeoutMs = static_cast<int>(hello.U32());
  if (!hello.ok()) return 1;
  g_timeoutMs = timeoutMs;
  plat::agent::BeginConnection(server, credentials, timeoutMs);
  credentials = {};

  while (wire::ReadFrame(kIn, payload)) {
    wire::Reader r(payload);
    Handle(r);
  }
  return 0;
}

}  // namespace

// varnel-smb-agent <console's process id>, with the control socket as standard input.
int main(int argc, char** argv) {
  // A console that is already gone gets no launcher.
  if (argc < 2 || getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 1;
  signal(SIGPIPE, SIG_IGN);
  // The client's replies of up to 8 MiB come from the heap, where a copy reuses them (mapping and
  // unmapping each reply cost a distant read a quarter of its speed); a large copy's end gives
  // them back to the system (GiveBackLargeBuffers).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  fs::detail::SetSmbBackend(&fs::detail::DirectSmbBackend());
  if (!plat::agent::PrepareClient()) return 1;
  return plat::agent::RunLauncher(kIn, ServeConnection);
}
