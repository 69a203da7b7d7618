/*
 * Splits one large copy between the copying agent and helper agents. HelperRanges keeps the
 * untaken bytes as [front_, back_) under m_: the main copy takes from the front through Take, and
 * the thread started by Begin hands helpers ranges from the back through HandOut. That thread
 * (Run) polls a wake pipe, the console socket (TakeLent adds helpers) and each helper socket (Read
 * counts progress and results). Finish sets ending_ and waits for the thread to find no helper
 * busy; End then joins it and closes every socket. CopyRange is a helper's side, with RangeLimit
 * capping Pump at its range.
 */
#include "platform/smb_agent/range_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/agent_wire.h"
#include "platform/last_error.h"

namespace plat::agent {
namespace {

namespace wire = smb::wire;
using fs::detail::Stream;

// Finish's wait between its calls to tick_ and stopped_, and so how soon a stop is seen.
constexpr auto kTick = std::chrono::milliseconds(250);
// How long a stop waits for the helpers' ranges to end (each ends at its next chunk).
constexpr auto kStopGrace = std::chrono::seconds(5);

// A frame holding only its op byte, as StopRange is sent.
std::string Frame(wire::Op op) {
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(op));
  return w.Frame();
}

// An existing file opened for reading or for writing in place, at offset.
std::unique_ptr<Stream> OpenAt(const std::string& path, bool write, std::uint64_t offset) {
  auto stream = fs::detail::BackendFor(path).Open(path, write ? fs::detail::OpenMode::WriteExisting
                                                              : fs::detail::OpenMode::Read);
  // A failed seek drops the stream, so no range is ever copied from or to offset 0 by mistake.
  if (stream && !stream->Seek(offset)) return nullptr;
  return stream;
}

// A helper's range: Pump moves no more than length bytes.
class RangeLimit : public fs::detail::CopyRanges {
 public:
  explicit RangeLimit(std::uint64_t length) : length_(length) {}
  void Begin(const std::string&, const std::string&, std::uint64_t) override {}
  std::uint64_t Take(std::uint64_t offset, std::uint64_t want) override {
    // With length_ 16 MiB, offset 15 MiB and want 4 MiB, this gives 1 MiB; at or past length_ it
    // gives 0.
    return offset >= length_ ? 0 : std::min(want, length_ - offset);
  }
  // A helper's range has no movers of its own to wait for, so it always finishes with nothing
  // added.
  BOOL Finish(std::uint64_t& moved) override {
    moved = 0;
    return TRUE;
  }
  void Abandon() override {}

 private:
  std::uint64_t length_;
};

}  // namespace

BOOL CopyRange(const std::string& from, const std::string& to, std::uint64_t offset, std::uint64_t length,
               const fs::detail::CopyOptions& options, std::uint64_t& moved) {
  moved = 0;
  auto in = OpenAt(from, false, offset);
  if (!in) return FALSE;
  auto out = OpenAt(to, true, offset);
  if (!out) return FALSE;
  RangeLimit limit(length);
  fs::detail::CopyOptions o = options;
  o.ranges = &limit;
  const BOOL pumped = fs::detail::Pump(*in, *out, length, o, moved);
  {
    // Close may set its own error, so Pump's is kept and restored when Pump failed; a failed Pump
    // is reported over a failed close.
    const DWORD code = GetLastError();
    const BOOL closed = out->Close();
    if (!pumped) {
      SetLastError(code);
      return FALSE;
    }
    if (!closed) return FALSE;
  }
  // Only the written file's close can lose data, so the read side's result is ignored.
  in->Close();
  return TRUE;
}

HelperRanges::HelperRanges(int input, int silenceMs, std::function<void(std::uint32_t)> ask,
                           std::function<void()> tick, std::function<bool()> stopped)
    : input_(input), silenceMs_(silenceMs), ask_(std::move(ask)), tick_(std::move(tick)), stopped_(std::move(stopped)) {}

HelperRanges::~HelperRanges() { Abandon(); }

void HelperRanges::Begin(const std::string& from, const std::string& temp, std::uint64_t size) {
  // Cancels and ends any previous copy's thread and helpers before the state is reset.
  End(true);
  {
    std::lock_guard<std::mutex> lock(m_);
    from_ = from;
    temp_ = temp;
    front_ = 0;
    back_ = size;
    ending_ = stopping_ = false;
    failure_ = ERROR_SUCCESS;
    done_ = moving_ = 0;
    busy_ = 0;
  }
  Expect(size);
  // With no helpers asked for, or no wake pipe, active_ stays false and Take hands every byte to
  // the main copy.
  if (asked_ == 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  active_ = true;
  {
    std::lock_guard<std::mutex> lock(m_);
    running_ = true;
  }
  // A stop is the main thread's: the helpers' thread never takes SIGTERM.
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // A thread starts with its creator's signal mask, so SIGTERM is blocked only across its creation
  // and then restored.
  pthread_sigmask(SIG_BLOCK, &term, &old);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void HelperRanges::Expect(std::uint64_t size) {
  const std::uint32_t wanted = wire::HelpersFor(size);
  // asked_ is not reset by Begin, so the console is asked again only when a larger count is
  // wanted.
  if (wanted <= asked_) return;
  asked_ = wanted;
  ask_(wanted);
}

std::uint64_t HelperRanges::Take(std::uint64_t offset, std::uint64_t want) {
  if (!active_) return want;
  std::lock_guard<std::mutex> lock(m_);
  // With back_ at 100 MiB, a take at 98 MiB wanting 8 MiB gets 2 MiB and one at 100 MiB gets 0; a
  // failure also stops the main copy.
  if (failure_ != ERROR_SUCCESS || offset >= back_) return 0;
  const std::uint64_t n = std::min(want, back_ - offset);
  front_ = offset + n;
  return n;
}

std::uint64_t HelperRanges::Moved() {
  std::lock_guard<std::mutex> lock(m_);
  // Includes partial progress of ranges still under way, which may yet be lost.
  return done_ + moving_;
}

BOOL HelperRanges::Finish(std::uint64_t& moved) {
  moved = 0;
  if (!active_) return TRUE;
  {
    std::unique_lock<std::mutex> lock(m_);
    // ending_ lets Run return once no helper is busy; Wake cuts its poll short.
    ending_ = true;
    Wake();
    while (running_) {
      cv_.wait_for(lock, kTick);
      // tick_ and stopped_ run without m_, so the thread keeps reading helpers meanwhile.
      lock.unlock();
      if (tick_) tick_();
      const bool stop = stopped_ && stopped_();
      lock.lock();
      // Only the first stop cancels, so the grace deadline is set once.
      if (stop && !stopping_) {
        FailLocked(ERROR_CANCELLED);
        Wake();
      }
    }
  }
  End(false);
  std::lock_guard<std::mutex> lock(m_);
  // Only ranges that came back whole count as moved.
  moved = done_;
  return failure_ == ERROR_SUCCESS ? TRUE : Fail(failure_);
}

void HelperRanges::Abandon() { End(true); }

void HelperRanges::End(bool stop) {
  if (!active_) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    ending_ = true;
    // A cancel makes Run send StopRange and drop busy helpers after kStopGrace instead of waiting
    // for them.
    if (stop) FailLocked(ERROR_CANCELLED);
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  for (Helper& h : helpers_)
    if (h.fd >= 0) ::close(h.fd);
  helpers_.clear();
  pending_.clear();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  active_ = false;
}

void HelperRanges::Wake() {
  // The pipe is non-blocking; if it is full, it is already readable and the poll wakes anyway.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
}

void HelperRanges::FailLocked(DWORD why) {
  if (failure_ == ERROR_SUCCESS) failure_ = why;
  if (!stopping_) giveUpAt_ = Clock::now() + kStopGrace;
  stopping_ = true;
}

void HelperRanges::Lose(Helper& h, DWORD why) {
  // Losing an idle helper costs nothing; a busy one's range never comes back, so the copy fails
  // and its progress leaves moving_.
  if (h.busy) {
    h.busy = false;
    --busy_;
    moving_ -= h.progress;
    FailLocked(why);
  }
  ::close(h.fd);
  h.fd = -1;
}

// The console's frames during the copy: helpers, each with its socket attached.
void HelperRanges::TakeLent() {
  char buf[64];
  int fd = -1;
  const long n = wire::ReceiveWithDescriptor(input_, buf, sizeof buf, fd);
  // A closed or failed console socket stops Run polling it; any descriptor that came with it is
  // closed.
  if (n <= 0) {
    if (fd >= 0) ::close(fd);
    inputClosed_ = true;
    return;
  }
  pending_.append(buf, static_cast<std::size_t>(n));
  if (fd >= 0) {
    std::lock_guard<std::mutex> lock(m_);
    // A helper arriving after the copy began ending is closed rather than used.
    if (ending_ || stopping_) {
      ::close(fd);
    } else {
      Helper h;
      h.fd = fd;
      helpers_.push_back(std::move(h));
    }
  }
  // Only Op::Helper comes during a copy; its frames carry nothing but their kind.
  while (pending_.size() >= 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(pending_.data());
    // A four-byte little-endian length; whole frames are dropped, and a frame split across
    // receives waits in pending_.
    const std::uint32_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    if (pending_.size() < 4 + static_cast<std::size_t>(len)) break;
    pending_.erase(0, 4 + static_cast<std::size_t>(len));
  }
}

// A helper's replies: progress of its range, then its result.
void HelperRanges::Read(Helper& h) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(h.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      h.in.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means drained; 0 (the helper hung up) or any other error loses it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    std::lock_guard<std::mutex> lock(m_);
    Lose(h, ERROR_UNEXP_NET_ERR);
    return;
  }
  std::lock_guard<std::mutex> lock(m_);
  while (h.fd >= 0 && h.in.size() >= 5) {
    const auto* p = reinterpret_cast<const unsigned char*>(h.in.data());
    const std::uint32_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // len counts the kind byte, so 0 is no frame.
    if (len == 0 || len > wire::kMaxFrame) {
      Lose(h, ERROR_INVALID_DATA);
      return;
    }
    if (h.in.size() < 4 + static_cast<std::size_t>(len)) return;
    wire::Reader r(std::string_view(h.in).substr(5, len - 1));
    const auto kind = static_cast<wire::Reply>(h.in[4]);
    // Any frame from the helper resets its silence timer.
    h.last = Clock::now();
    if (kind == wire::Reply::Progress && h.busy) {
      // Progress is capped at the range and only rises: at 4 MiB, a report of 6 MiB adds 2 MiB to
      // moving_.
      const std::uint64_t bytes = std::min(r.U64(), h.length);
      if (r.ok() && bytes > h.progress) {
        moving_ += bytes - h.progress;
        h.progress = bytes;
      }
    } else if (kind == wire::Reply::Result && h.busy) {
      const DWORD code = r.U32();
      const std::uint64_t moved = code == ERROR_SUCCESS ? r.U64() : 0;
      h.busy = false;
      --busy_;
      moving_ -= h.progress;
      if (!r.ok()) {
        FailLocked(ERROR_INVALID_DATA);
      } else if (code != ERROR_SUCCESS) {
        FailLocked(code);
      } else if (moved != h.length) {
        FailLocked(ERROR_FILE_INVALID);  // the source ended before the range did
      } else {
        done_ += moved;
      }
      cv_.notify_all();
    }
    h.in.erase(0, 4 + static_cast<std::size_t>(len));
  }
}

// The next range from the end of what no one has taken, to an idle helper.
void HelperRanges::HandOut(Helper& h) {
  if (h.fd < 0 || h.busy || stopping_ || back_ <= front_) return;
  // With front_ 10 MiB and back_ 50 MiB, this hands out 34–50 MiB, then 18–34, then 10–18 (8 MiB).
  const std::uint64_t length = std::min(kRangeBytes, back_ - front_);
  const std::uint64_t offset = back_ - length;
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(wire::Op::CopyRange)).Str(from_).Str(temp_).U64(offset).U64(length);
  // back_ is left alone, so the range stays untaken for others or the main copy.
  if (!wire::WriteAll(h.fd, w.Frame())) {
    ::close(h.fd);
    h.fd = -1;
    return;
  }
  back_ = offset;
  h.busy = true;
  h.stopSent = false;
  h.offset = offset;
  h.length = length;
  h.progress = 0;
  h.last = Clock::now();
  ++busy_;
}

void HelperRanges::Run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_);
      const auto now = Clock::now();
      for (Helper& h : helpers_) {
        if (h.fd < 0) continue;
        // A busy helper silent longer than silenceMs_ is taken for lost.
        if (h.busy && now - h.last > std::chrono::milliseconds(silenceMs_)) {
          Lose(h, ERROR_NETNAME_DELETED);
          continue;
        }
        if (stopping_ && h.busy && !h.stopSent) {
          h.stopSent = true;
          if (!wire::WriteAll(h.fd, Frame(wire::Op::StopRange))) Lose(h, ERROR_UNEXP_NET_ERR);
        }
        HandOut(h);
      }
      // A stop waits for the helpers' ranges only so long.
      if (stopping_ && busy_ > 0 && now > giveUpAt_) {
        for (Helper& h : helpers_)
          if (h.fd >= 0 && h.busy) Lose(h, ERROR_CANCELLED);
      }
      // running_ false is what ends Finish's wait.
      if (ending_ && busy_ == 0) {
        running_ = false;
        cv_.notify_all();
        return;
      }
    }
    // Index 0 is the wake pipe, 1 the console when listened to; closed helpers stay in with no
    // events so indexes match helpers_.
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
    const bool listen = !inputClosed_;
    if (listen) fds.push_back({input_, POLLIN, 0});
    const std::size_t first = fds.size();
    for (const Helper& h : helpers_) fds.push_back({h.fd, static_cast<short>(h.fd >= 0 ? POLLIN : 0), 0});
    ::poll(fds.data(), fds.size(), 100);
    if (fds[0].revents) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (listen && fds[1].revents) TakeLent();
    for (std::size_t i = first; i < fds.size(); ++i) {
      Helper& h = helpers_[i - first];
      if (h.fd >= 0 && fds[i].revents) Read(h);
    }
  }
}

}  // namespace plat::agent
