// The parts of the file-system interface that both backends share: dispatch by path, wildcard
// listings with the "." and ".." entries, copying through a temporary file, temporary names.
#include "platform/file_system.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/beside_writer.h"
#include "platform/cp932.h"
#include "platform/fs_backend.h"
#include "platform/in_use_wait.h"
#include "platform/large_buffer.h"
#include "platform/last_error.h"
#include "platform/path_text.h"
#include "platform/settings_paths.h"

namespace plat::fs {
namespace detail {

constexpr std::uint64_t kEpochDifference = 11644473600ULL;  // seconds from 1601 to 1970

std::uint64_t FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
  std::int64_t since1601 = seconds + static_cast<std::int64_t>(kEpochDifference);
  if (since1601 < 0) return 0;
  return static_cast<std::uint64_t>(since1601) * 10000000ULL + static_cast<std::uint64_t>(nanoseconds / 100);
}

void UnixFromFileTime(std::uint64_t fileTime, std::int64_t& seconds, long& nanoseconds) {
  seconds = static_cast<std::int64_t>(fileTime / 10000000ULL) - static_cast<std::int64_t>(kEpochDifference);
  nanoseconds = static_cast<long>(fileTime % 10000000ULL) * 100;
}

bool IsUnsafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return true;
  }
  return false;
}

bool TakeListedName(const std::string& utf8, std::string& out, RefusedName& refusal) {
  refusal = RefusedName{};
  if (utf8 == "." || utf8 == "..") return false;
  if (!IsUnsafeName(utf8)) {
    if (auto cp = cp932::FromUtf8(utf8)) {
      out = std::move(*cp);
      return true;
    }
    refusal.reason = ERROR_NO_UNICODE_TRANSLATION;
  } else {
    refusal.reason = ERROR_INVALID_NAME;
  }
  // Shown with '?' for every character that code page 932 cannot hold or that is no name's.
  std::string shown;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + len > utf8.size()) len = 1;
    const std::string one = utf8.substr(i, len);
    std::optional<std::string> cp;
    if (!(len == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\'))) cp = cp932::FromUtf8(one);
    shown += cp ? *cp : "?";
    i += len;
  }
  refusal.data.name = shown;
  return false;
}

std::string RandomHex(int digits) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(rng()));
  return std::string(buf, buf + digits);
}

namespace {
std::atomic<Backend*> g_smbBackend{nullptr};
// The mark of the copies of the run in progress (one at a time in a console).
std::mutex g_runMarkMutex;
std::string g_runMark;  // four lower-case hexadecimal digits once a run has begun or a copy named one
}  // namespace

Backend& SmbBackend() {
  Backend* b = g_smbBackend.load();
  return b ? *b : AgentClientBackend();
}

void SetSmbBackend(Backend* backend) { g_smbBackend = backend; }

Backend& BackendFor(const std::string& path) { return IsSharePath(path) ? SmbBackend() : LocalBackend(); }

std::string CopyRunMark() {
  std::lock_guard<std::mutex> lock(g_runMarkMutex);
  if (g_runMark.empty()) g_runMark = RandomHex(4);
  return g_runMark;
}

}  // namespace detail

using detail::Backend;
using detail::BackendFor;
using detail::OpenMode;
using detail::RandomHex;
using detail::Stream;

namespace {

using cp932::CharLen;
using path::IsSeparator;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameChar(std::string_view p, std::size_t pi, std::size_t pl, std::string_view n, std::size_t ni,
              std::size_t nl) {
  if (pl != nl) return false;
  if (pl == 1) return FoldAscii(p[pi]) == FoldAscii(n[ni]);
  return p.substr(pi, 2) == n.substr(ni, 2);
}

// A pattern as Windows matches it: '?' becomes a DOS question mark (one character, or none at a
// dot or the end of the name), a '.' before '*' or '?' a DOS dot (a dot, or none at the end of
// the name), a '*' before a '.' a DOS star (anything but the name's last dot); "*." at the end
// is a DOS star alone.
enum class Tok { Literal, Star, DosStar, DosQm, DosDot };
struct Token {
  Tok kind;
  std::size_t pos = 0, len = 0;  // the literal character in the pattern
};

std::vector<Token> Translate(std::string_view p) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < p.size();) {
    std::size_t len = CharLen(p, i);
    bool last = i + len == p.size();
    char next = last ? '\0' : p[i + len];
    if (len == 1 && p[i] == '*') {
      out.push_back({next == '.' ? Tok::DosStar : Tok::Star});
    } else if (len == 1 && p[i] == '?') {
      out.push_back({Tok::DosQm});
    } else if (len == 1 && p[i] == '.' && last && i > 0 && p[i - 1] == '*') {
      // "*.": the DOS star before it already stops short of a dot
    } else if (len == 1 && p[i] == '.' && (next == '*' || next == '?')) {
      out.push_back({Tok::DosDot});
    } else {
      out.push_back({Tok::Literal, i, len});
    }
    i += len;
  }
  return out;
}

bool Glob(std::string_view p, std::string_view n) {
  std::vector<Token> tokens = Translate(p);
  std::vector<std::size_t> at;  // start of each character of the name
  for (std::size_t i = 0; i < n.size(); i += CharLen(n, i)) at.push_back(i);
  const std::size_t count = at.size();
  auto isDot = [&](std::size_t k) { return n[at[k]] == '.' && CharLen(n, at[k]) == 1; };
  std::vector<char> dotAfter(count + 1, 0);  // a dot follows character k
  for (std::size_t k = count; k-- > 0;) dotAfter[k] = dotAfter[k + 1] || (k + 1 < count && isDot(k + 1));
  // next[k]: the tokens after the current one match the name from character k on.
  std::vector<char> next(count + 1, 0), cur(count + 1, 0);
  next[count] = 1;
  for (std::size_t t = tokens.size(); t-- > 0;) {
    const Token& tok = tokens[t];
    for (std::size_t k = count + 1; k-- > 0;) {
      bool end = k == count;
      switch (tok.kind) {
        case Tok::Star: cur[k] = next[k] || (!end && cur[k + 1]); break;
        case Tok::DosStar: cur[k] = next[k] || (!end && (!isDot(k) || dotAfter[k]) && cur[k + 1]); break;
        case Tok::DosQm: cur[k] = (end || isDot(k)) ? next[k] : next[k + 1]; break;
        case Tok::DosDot: cur[k] = end ? next[k] : (isDot(k) && next[k + 1]); break;
        case Tok::Literal:
          cur[k] = !end && SameChar(p, tok.pos, tok.len, n, at[k], CharLen(n, at[k])) && next[k + 1];
          break;
      }
    }
    std::swap(cur, next);
  }
  return next[0] != 0;
}

bool HasWildcard(std::string_view s) {
  return s.find('*') != std::string_view::npos || s.find('?') != std::string_view::npos;
}

class ListFindHandle : public FindHandle {
 public:
  explicit ListFindHandle(std::vector<FindData> items) : items_(std::move(items)) {}
  bool Next(FindData& out) override {
    if (pos_ >= items_.size()) {
      SetLastError(ERROR_NO_MORE_FILES);
      return false;
    }
    out = items_[pos_++];
    return true;
  }

 private:
  std::vector<FindData> items_;
  std::size_t pos_ = 1;  // the first entry went out with FindFirst
};

std::string ParentOf(const std::string& path, std::string* name = nullptr) {
  std::string p = path;
  while (p.size() > 1 && path::EndsWithSeparator(p)) p.pop_back();
  std::size_t sep = path::LastSeparator(p);
  if (name) *name = sep == std::string::npos ? p : p.substr(sep + 1);
  if (sep == std::string::npos) return ".";
  if (sep == 0) return p.substr(0, 1);
  return p.substr(0, sep);
}

std::string Join(Backend& b, const std::string& folder, const std::string& name) {
  if (path::EndsWithSeparator(folder)) return folder + name;
  return folder + b.Separator() + name;
}

// Creates the temporary file for target beside it and leaves it open for writing: the name
// hashed from target's, or one of its own when that is taken. Another copy to the same name
// may be writing it (two rows on one share), so it is never removed here; a leftover of an
// interrupted copy goes with the next listing of the folder.
struct SiblingTemp {
  std::string path;
  std::unique_ptr<Stream> stream;
};
SiblingTemp CreateSiblingTemp(Backend& b, const std::string& target, const std::string& mark) {
  std::string candidate = detail::TemporaryNameFor(b, target, mark);
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (auto s = b.Open(candidate, OpenMode::CreateNew)) return {candidate, std::move(s)};
    // A name that another copy holds or is removing is as taken as one that exists.
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS && e != ERROR_SHARING_VIOLATION) return {};
    candidate = Join(b, ParentOf(target), "~vt" + mark + RandomHex(4) + ".tmp");
  }
  return {};
}

// Windows refuses to replace a read-only file, and a hidden or system one unless the new file
// carries the same attribute.
BOOL CheckReplaceable(const FindData& existing, DWORD newAttributes) {
  if (existing.attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(ERROR_ACCESS_DENIED);
  if (existing.attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  DWORD hs = existing.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if ((hs & newAttributes) != hs) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

}  // namespace

namespace detail {

BOOL Stream::Seek(std::uint64_t) { return Fail(ERROR_NOT_SUPPORTED); }

// The buffer of a copy: a file of up to 1 MiB is read at once; a larger one through a buffer of
// up to options.largestBuffer, which a share's client splits into requests of the size the
// connection negotiated (SMB2 servers commonly allow 8 MiB) and, when reading, keeps in flight
// together. A buffer larger than 1 MiB is the copy's own (LargeBuffer), given back at its end: an
// agent holds it only while a large file is copied.
constexpr std::uint64_t kSmallBuffer = 1u << 20;

namespace {

// Keeps the first failure's code while cleaning up.
struct ErrorKeeper {
  DWORD code = GetLastError();
  ~ErrorKeeper() { SetLastError(code); }
};

// Pump's loop. With a writer beside, buffer i is read while buffer 1-i is written;
// without one (both buffers the same), each read is written before the next.
BOOL PumpLoop(Stream& in, Stream& out, std::uint64_t size, const CopyOptions& options, std::array<char*, 2> buffers,
              std::size_t want, BesideWriter* beside, std::uint64_t& moved) {
  std::uint64_t read = 0;  // moved and the bytes being written
  // Nothing is read past the size the source had as the copy began: a share's client that reads
  // past the end in more than one request breaks its connection. A source that grew or shrank
  // meanwhile fails the copy's check; after a short read, reads ask no more than one request's
  // worth, up to the end.
  std::size_t most = want;
  // The write in flight ends before the copy does, whatever ends it.
  auto written = [&]() -> BOOL {
    if (beside && !beside->Wait()) return FALSE;
    if (read > moved) {
      moved = read;
      if (options.progress) options.progress(moved);
    }
    return TRUE;
  };
  for (int i = 0;; i ^= 1) {
    if (options.stopped && options.stopped()) {
      written();
      return Fail(ERROR_CANCELLED);
    }
    if (read >= size) return written();
    std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(most, size - read));
    if (options.ranges) {
      ask = static_cast<std::size_t>(options.ranges->Take(read, ask));
      if (ask == 0) return written();
    }
    const long long got = in.Read(buffers[i], ask);
    if (got < 0) {
      ErrorKeeper keep;
      written();
      return FALSE;
    }
    if (!written()) return FALSE;
    if (got == 0) return TRUE;
    if (beside) {
      beside->Write(buffers[i], static_cast<std::size_t>(got));
    } else if (!out.Write(buffers[i], static_cast<std::size_t>(got))) {
      return FALSE;
    }
    read += static_cast<std::uint64_t>(got);
    if (!beside) written();
    if (static_cast<std::uint64_t>(got) < ask) most = std::min<std::size_t>(most, kSmallBuffer);
  }
}

}  // namespace

BOOL Pump(Stream& in, Stream& out, std::uint64_t size, const CopyOptions& options, std::uint64_t& moved) {
  const std::uint64_t largest = options.largestBuffer ? std::max(kSmallBuffer, options.largestBuffer()) : kSmallBuffer;
  const std::size_t want = static_cast<std::size_t>(size < kSmallBuffer
                                                        ? std::clamp<std::uint64_t>(size, 64 * 1024, kSmallBuffer)
                                                        : std::min<std::uint64_t>(size, largest));
  moved = 0;
  if (want <= kSmallBuffer) {
    std::vector<char> own;
    std::vector<char>& buffer = options.buffer ? *options.buffer : own;
    if (buffer.size() < want) buffer.resize(want);
    return PumpLoop(in, out, size, options, {buffer.data(), buffer.data()}, want, nullptr, moved);
  }
  LargeBuffer large(want);
  if (!large.data()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // A large buffer from a distant share is written beside (a local file's) while the next is read.
  if (size <= want || !out.WritesBeside())
    return PumpLoop(in, out, size, options, {large.data(), large.data()}, want, nullptr, moved);
  LargeBuffer other(want);
  if (!other.data()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  BesideWriter writer(out);
  return PumpLoop(in, out, size, options, {large.data(), other.data()}, want, &writer, moved);
}

}  // namespace detail

namespace {

// A copy is whole only when it moved what its source held as the copy began, and the source
// still has that size and write time now (it was not cut, grown or rewritten meanwhile):
// ERROR_FILE_INVALID otherwise. The handle is asked, then closed, then the path: a server tells
// the write time a file had when it was opened, to the handle and to the path, as long as the
// file is open, whatever another writer does to it meanwhile. A source whose path is gone by then
// is judged by what its handle told.
BOOL SourceUnchanged(Backend& src, const std::string& from, detail::Stream& in, const FindData& before,
                     std::uint64_t moved) {
  if (moved != before.size) return Fail(ERROR_FILE_INVALID);
  auto changed = [&](const FindData& now) {
    return now.size != before.size || now.lastWriteTime != before.lastWriteTime;
  };
  FindData byHandle;
  const bool handleTold = in.Info(byHandle.size, byHandle.lastWriteTime);
  if (handleTold && changed(byHandle)) return Fail(ERROR_FILE_INVALID);
  if (!in.Close()) return FALSE;
  FindData byPath;
  if (!src.Stat(from, byPath)) return handleTold ? TRUE : FALSE;
  if (changed(byPath)) return Fail(ERROR_FILE_INVALID);
  return TRUE;
}

}  // namespace

namespace detail {

namespace {

// Four hexadecimal digits from FNV-1a of a name, ASCII letters folded.
std::string Hex4OfName(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(FoldAscii(c));
    hash *= 16777619u;
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFFu));
  return digits;
}

}  // namespace

std::string TemporaryNameFor(Backend& b, const std::string& path, const std::string& mark) {
  std::string name;
  const std::string folder = ParentOf(path, &name);
  return Join(b, folder, "~vt" + mark + Hex4OfName(name) + ".tmp");
}

namespace {

// One try of CopyWith; tempLost: the temporary file vanished before it took the destination's
// place.
BOOL CopyAttempt(const std::string& from, const std::string& requested, bool failIfExists,
                 const CopyOptions& options, bool& tempLost) {
  std::string to = requested;  // the destination as its folder spells it, once looked up
  Backend& src = BackendFor(from);
  Backend& dst = BackendFor(to);
  FindData source;
  // The source is opened first where its handle tells what the copy needs to know; otherwise (and
  // to tell why it cannot be opened) its path is asked, and it is opened where it always was.
  std::unique_ptr<Stream> in = src.Open(from, OpenMode::Read);
  if (!in || !in->Describe(source)) {
    in.reset();
    if (!src.Stat(from, source)) return FALSE;
  }
  if (source.attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(ERROR_ACCESS_DENIED);
  if (options.ranges) options.ranges->Expect(source.size);
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  DWORD newAttributes = (source.attributes & kept) | FILE_ATTRIBUTE_ARCHIVE;
  bool replacing = false;  // a file holds the destination's name
  switch (options.destination) {
    case DestinationState::kMissing:
      break;
    case DestinationState::kPresent: {
      if (failIfExists) return Fail(ERROR_FILE_EXISTS);
      FindData known;
      known.attributes = options.destinationAttributes;
      if (!CheckReplaceable(known, newAttributes)) return FALSE;
      replacing = true;
      break;
    }
    case DestinationState::kUnknown: {
      FindData existing;
      // A missing folder is told from a missing file when the temporary file cannot be made.
      if (detail::InUseWait(options, 0).Retry([&] { return dst.Lookup(to, existing); })) {
        std::string name;
        const std::string folder = ParentOf(to, &name);
        if (existing.name != name && !existing.name.empty()) to = Join(dst, folder, existing.name);
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (!CheckReplaceable(existing, newAttributes)) return FALSE;
        replacing = true;
      } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return FALSE;
      }
      break;
    }
  }

  // The data goes into the new temporary file through the handle that made it.
  SiblingTemp created =
      CreateSiblingTemp(dst, to, options.temporaryMark.empty() ? CopyRunMark() : options.temporaryMark);
  const std::string& temp = created.path;
  if (temp.empty()) return FALSE;
  if (options.temporaryMade) options.temporaryMade(temp);
  bool critical = false;
  bool attributesSet = false;  // the temporary file may be read-only from then on
  auto leave = [&]() {
    if (critical && options.leaveCritical) options.leaveCritical();
    critical = false;
  };
  auto fail = [&]() -> BOOL {
    ErrorKeeper keep;
    // No other connection writes into the temporary file any more when it is removed.
    if (options.ranges) options.ranges->Abandon();
    created.stream.reset();
    if (attributesSet) dst.SetAttributes(temp, FILE_ATTRIBUTE_NORMAL);
    dst.RemoveFile(temp);
    leave();
    return FALSE;
  };
  if (!in) in = src.Open(from, OpenMode::Read);
  if (!in) return fail();
  std::uint64_t moved = 0;
  {
    std::unique_ptr<Stream> out = std::move(created.stream);
    if (options.ranges) options.ranges->Begin(from, temp, source.size);
    BOOL pumped = Pump(*in, *out, source.size, options, moved);
    if (pumped && options.ranges) {
      std::uint64_t others = 0;
      pumped = options.ranges->Finish(others);
      moved += others;
    }
    pumped = pumped && SourceUnchanged(src, from, *in, source, moved);
    if (!pumped) {
      ErrorKeeper keep;
      out->Close();
      return fail();
    }
    // From here the destination changes: a stop waits until it is whole again.
    if (options.enterCritical) options.enterCritical();
    critical = true;
    if (!out->Close()) return fail();
  }
  in->Close();
  auto lost = [&]() -> BOOL {
    tempLost = GetLastError() == ERROR_FILE_NOT_FOUND;
    return fail();
  };
  if (!dst.SetWriteTimeOfNew(temp, source.lastWriteTime)) return lost();
  if (newAttributes & kept) {
    attributesSet = true;
    if (!dst.SetAttributes(temp, newAttributes)) return lost();
  }
  // The temporary file takes the destination's place. Another copy to the same name may hold,
  // move aside or replace the destination meanwhile: each round starts from what is there now. A
  // name that holds a file is only ever replaced (a share's client would remove the file first).
  detail::InUseWait wait(options, moved);
  for (int round = 0;; ++round) {
    if (!replacing || round > 0) {
      if (wait.Retry([&] { return dst.Rename(temp, to, false); })) break;
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return lost();
      // The destination appeared since the caller looked: it is replaced only when it may be,
      // checked now, just before it is moved aside.
      if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return fail();
      if (failIfExists) {
        SetLastError(ERROR_FILE_EXISTS);
        return fail();
      }
    }
    // Writers of one name may win round after round: they are waited out as a file in use is.
    if (round > 0 && wait.GiveUp()) return fail();
    FindData existing;
    if (!wait.Retry([&] { return dst.Stat(to, existing); })) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;  // taken away meanwhile: the name is free
      return fail();
    }
    if (!CheckReplaceable(existing, newAttributes)) return fail();
    if (wait.Retry([&] { return dst.Rename(temp, to, true); })) break;
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return lost();
    if (GetLastError() != ERROR_ALREADY_EXISTS) return fail();
  }
  leave();
  return TRUE;
}

}  // namespace

BOOL CopyWith(const std::string& from, const std::string& to, bool failIfExists, const CopyOptions& options) {
  // A temporary file that vanished before it took the destination's place was taken away (by
  // hand, or as a leftover by a console whose clock runs far ahead): the copy starts again.
  for (int attempt = 0;; ++attempt) {
    bool tempLost = false;
    const BOOL ok = CopyAttempt(from, to, failIfExists, options, tempLost);
    if (ok || !tempLost || attempt == 2 || (options.stopped && options.stopped())) return ok;
  }
}

}  // namespace detail

bool detail::Backend::ReadAll(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  Backend& b = *this;
  FindData d;
  if (!b.Stat(path, d)) return false;
  if (d.attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(ERROR_ACCESS_DENIED);
  if (d.size > maxBytes) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  auto in = b.Open(path, OpenMode::Read);
  if (!in) return false;
  out.clear();
  out.reserve(static_cast<std::size_t>(d.size));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    long long got = in->Read(buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    if (out.size() + static_cast<std::uint64_t>(got) > maxBytes) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return in->Close() != FALSE;
}

bool detail::Backend::WriteAll(const std::string& path, const std::string& data) {
  Backend& b = *this;
  FindData existing;
  if (b.Stat(path, existing)) {
    if (!CheckReplaceable(existing, 0)) return false;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  auto out = b.Open(path, OpenMode::CreateAlways);
  if (!out) return false;
  if (!out->Write(data.data(), data.size())) {
    ErrorKeeper keep;
    out->Close();
    return false;
  }
  return out->Close() != FALSE;
}


bool IsSharePath(const std::string& path) {
  return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool MatchPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  return Glob(pattern, name);
}

std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, FindData& first) {
  return FindFirst(pattern, first, nullptr);
}

std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, FindData& first, std::vector<RefusedName>* refused) {
  std::size_t sep = path::LastSeparator(pattern);
  std::string folder = sep == std::string::npos ? "" : (sep == 0 ? pattern.substr(0, 1) : pattern.substr(0, sep));
  std::string namePattern = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  Backend& b = BackendFor(pattern);
  if (namePattern.empty()) {
    SetLastError(pattern.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<FindData> items;
  std::string listed = folder.empty() ? "." : folder;
  // The folder's own data comes with its listing where the share has it (one request fewer
  // per folder than asking for it first).
  auto folderMissing = [] {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  };
  FindData dir;
  std::vector<FindData> all;
  std::vector<RefusedName> left;
  if (!b.List(listed, all, refused ? &left : nullptr, &dir)) return folderMissing();
  if (refused) {
    for (RefusedName& r : left) {
      if (MatchPattern(namePattern, r.data.name)) refused->push_back(std::move(r));
    }
  }
  std::sort(all.begin(), all.end(), [](const FindData& x, const FindData& y) {
    const int c = cp932::CompareNoCase(x.name, y.name);
    return c != 0 ? c < 0 : x.name < y.name;
  });
  if (!HasWildcard(namePattern)) {
    // One name, ignoring case, under the name it has in the folder; its exact spelling first.
    const FindData* hit = nullptr;
    for (const FindData& d : all) {
      if (MatchPattern(namePattern, d.name) && (!hit || d.name == namePattern)) hit = &d;
    }
    if (hit) items.push_back(*hit);
  } else {
    const bool dots = !b.IsRoot(listed) && (MatchPattern(namePattern, ".") || MatchPattern(namePattern, ".."));
    if (dots && dir.name.empty() && !b.Stat(listed, dir)) return folderMissing();
    if (dots) {
      for (const char* dot : {".", ".."}) {
        if (!MatchPattern(namePattern, dot)) continue;
        FindData d = dir;
        d.name = dot;
        d.size = 0;
        items.push_back(std::move(d));
      }
    }
    for (FindData& d : all) {
      if (MatchPattern(namePattern, d.name)) items.push_back(std::move(d));
    }
  }
  if (items.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  first = items.front();
  SetLastError(ERROR_SUCCESS);
  return std::make_unique<ListFindHandle>(std::move(items));
}

void BeginCopyRun() {
  std::lock_guard<std::mutex> lock(detail::g_runMarkMutex);
  const std::string previous = detail::g_runMark;
  do {
    detail::g_runMark = RandomHex(4);
  } while (detail::g_runMark == previous);
}

bool IsCopyTemporaryOfThisRun(std::string_view name) {
  if (!IsCopyTemporaryName(name)) return false;
  const std::size_t at = name.size() == 16 ? 4 : 3;  // after "~vto" or "~vt"
  const std::string mark = detail::CopyRunMark();
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (FoldAscii(name[at + i]) != FoldAscii(mark[i])) return false;
  }
  return true;
}

bool IsAbandonedCopyTemporary(const FindData& d, std::uint64_t nowFileTime) {
  if ((d.attributes & FILE_ATTRIBUTE_DIRECTORY) || !IsCopyTemporaryName(d.name) || IsCopyTemporaryOfThisRun(d.name))
    return false;
  constexpr std::uint64_t kAge = std::uint64_t(kAbandonedTemporaryMinutes) * 60 * 10000000;
  return d.changeTime != 0 && d.changeTime <= nowFileTime && nowFileTime - d.changeTime >= kAge;
}

std::uint64_t FileTimeNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return detail::FileTimeFromUnix(ns / 1000000000, static_cast<long>(ns % 1000000000));
}

bool IsCopyTemporaryName(std::string_view name) {
  auto fold = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = FoldAscii(c);
    return out;
  };
  if (name.size() < 15 || fold(name.substr(0, 3)) != "~VT" || fold(name.substr(name.size() - 4)) != ".TMP") return false;
  std::string_view digits = name.substr(3, name.size() - 7);
  if (digits.size() == 9 && (digits[0] == 'o' || digits[0] == 'O')) digits.remove_prefix(1);
  return digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

DWORD GetFileAttributes(const std::string& path) {
  FindData d;
  if (!BackendFor(path).Stat(path, d)) return INVALID_FILE_ATTRIBUTES;
  return d.attributes;
}

BOOL SetFileAttributes(const std::string& path, DWORD attributes) {
  return BackendFor(path).SetAttributes(path, attributes);
}

bool GetFileInfo(const std::string& path, FindData& out) { return BackendFor(path).Stat(path, out) != FALSE; }

BOOL CreateDirectory(const std::string& path) { return BackendFor(path).MakeDirectory(path); }

BOOL DeleteFile(const std::string& path) {
  Backend& b = BackendFor(path);
  FindData d;
  if (!b.Stat(path, d)) return FALSE;
  if (d.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
  return b.RemoveFile(path);
}

BOOL RemoveDirectory(const std::string& path) { return BackendFor(path).RemoveDirectory(path); }

BOOL MoveFile(const std::string& from, const std::string& to, bool replace) {
  Backend& b = BackendFor(from);
  if (&b != &BackendFor(to) || !b.SameVolume(from, to)) return Fail(ERROR_NOT_SAME_DEVICE);
  FindData src;
  if (!b.Stat(from, src)) return FALSE;
  FindData existing;
  const bool exists = b.Stat(to, existing);
  if (exists) {
    if (!replace) return Fail(ERROR_ALREADY_EXISTS);
    if (!CheckReplaceable(existing, src.attributes)) return FALSE;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return FALSE;
  }
  return b.Rename(from, to, exists);
}

BOOL CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  return CopyFile(from, to, failIfExists, DestinationState::kUnknown, 0);
}

BOOL CopyFile(const std::string& from, const std::string& to, bool failIfExists, DestinationState destination,
              DWORD destinationAttributes) {
  detail::CopyOptions options;
  options.destination = destination;
  options.destinationAttributes = destinationAttributes;
  if (IsSharePath(from) || IsSharePath(to)) {
    if (auto whole = detail::SmbBackend().CopyWhole(from, to, failIfExists, options)) return *whole;
  }
  return detail::CopyWith(from, to, failIfExists, options);
}

BOOL SetLastWriteTime(const std::string& path, std::uint64_t lastWriteTime) {
  return BackendFor(path).SetWriteTime(path, lastWriteTime);
}

bool ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  return BackendFor(path).ReadAll(path, out, maxBytes);
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  return BackendFor(path).WriteAll(path, data);
}

BOOL GetDiskFreeSpace(const std::string& root, DiskSpace& out) { return BackendFor(root).DiskFree(root, out); }

BOOL GetVolumeInformation(const std::string& root, VolumeInfo& out) { return BackendFor(root).Volume(root, out); }

std::string GetTempPath() {
  auto dir = cp932::FromUtf8(TempDir());
  return (dir ? *dir : std::string("/tmp")) + "/";
}

std::string GetTempFileName(const std::string& dir, const std::string& prefix) {
  Backend& b = BackendFor(dir);
  std::string lead = prefix.substr(0, cp932::CutPoint(prefix, 3));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate = Join(b, dir, lead + RandomHex(4) + ".tmp");
    // The temporary folder is shared with other users: only this user may read the file.
    auto s = b.Open(candidate, OpenMode::CreatePrivate);
    if (s) {
      if (!s->Close()) return {};
      return candidate;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  SetLastError(ERROR_FILE_EXISTS);
  return {};
}

// The thread's innermost scope: its flag, its deadline and the grace of work after a stop.
namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr SteadyClock::time_point kNever = SteadyClock::time_point::max();
thread_local const std::atomic<int>* t_interrupt = nullptr;
thread_local SteadyClock::time_point t_interruptAt = kNever;
// With a grace, the flag ends calls only once it has been seen set for that long.
thread_local std::chrono::milliseconds t_grace{0};
thread_local SteadyClock::time_point t_flagSeen = kNever;
}  // namespace

InterruptScope::InterruptScope(const std::atomic<int>* flag, SteadyClock::time_point until)
    : outerFlag_(t_interrupt), outerUntil_(t_interruptAt), outerGrace_(t_grace), outerSeen_(t_flagSeen) {
  t_interrupt = flag;
  t_interruptAt = until;
  t_grace = std::chrono::milliseconds(0);
  t_flagSeen = kNever;
}
InterruptScope::InterruptScope(AfterStop afterStop, SteadyClock::time_point until)
    : outerFlag_(t_interrupt), outerUntil_(t_interruptAt), outerGrace_(t_grace), outerSeen_(t_flagSeen) {
  t_interruptAt = std::min(t_interruptAt, until);
  t_grace = afterStop.grace;
  t_flagSeen = t_interrupt && t_interrupt->load() != 0 ? SteadyClock::now() : kNever;
}
InterruptScope::~InterruptScope() {
  t_interrupt = outerFlag_;
  t_interruptAt = outerUntil_;
  t_grace = outerGrace_;
  t_flagSeen = outerSeen_;
}
bool Interrupted() {
  const bool hasDeadline = t_interruptAt != kNever;
  if (hasDeadline && SteadyClock::now() >= t_interruptAt) return true;
  if (!t_interrupt || t_interrupt->load() == 0) return false;
  if (t_grace.count() == 0) return true;
  const auto now = SteadyClock::now();
  if (t_flagSeen == kNever) t_flagSeen = now;
  return now - t_flagSeen >= t_grace;
}

}  // namespace plat::fs
