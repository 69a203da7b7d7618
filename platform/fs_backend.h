#pragma once
// What each file-system backend (local POSIX, SMB) provides to platform/file_system.cpp, which
// adds the parts both share: wildcard listings, copying, temporary names.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plat::smb::wire {
class Reader;
}

namespace plat::fs::detail {

// An open file; used on the thread that opened it (a stream that WritesBeside may be written on
// another thread while nothing else uses it).
class Stream {
 public:
  virtual ~Stream() = default;
  // Bytes read (0 at the end), or -1 with the last error set.
  virtual long long Read(char* buffer, std::size_t size) = 0;
  // FALSE with the last error set unless every byte was written.
  virtual BOOL Write(const char* data, std::size_t size) = 0;
  // Flushes and closes; FALSE with the last error set when that fails.
  virtual BOOL Close() = 0;
  // The open file's size and last-write time as they are now; false when the stream cannot
  // tell (the caller then asks by path).
  virtual bool Info(std::uint64_t& /*size*/, std::uint64_t& /*lastWriteTime*/) { return false; }
  // The open file's attributes, size and last-write time, where the handle tells them more cheaply
  // than the path does (a share's file: one request instead of three); false otherwise.
  virtual bool Describe(FindData& /*out*/) { return false; }
  // Writes may go on another thread while the copy reads its next buffer (a local file's do).
  virtual bool WritesBeside() const { return false; }
  // Reads or writes from offset on; FALSE with the last error set when the stream cannot.
  virtual BOOL Seek(std::uint64_t offset);
};

// CreatePrivate: as CreateNew, readable by this user only (temporary files in a shared folder).
// WriteExisting: an existing file, written in place (a range of a copy).
enum class OpenMode { Read, CreateNew, CreateAlways, CreatePrivate, WriteExisting };

// Ranges of a large copy that other connections move into the same temporary file (the share
// agent's helpers): the copy moves its bytes from the start as far as Take lets it, the others
// take theirs from the end.
class CopyRanges {
 public:
  virtual ~CopyRanges() = default;
  // The copy's source holds size bytes (its first look at it): others may get ready meanwhile.
  virtual void Expect(std::uint64_t /*size*/) {}
  // The temporary file is made and the source is open: size bytes go from from to temp.
  virtual void Begin(const std::string& from, const std::string& temp, std::uint64_t size) = 0;
  // How many of the want bytes at offset the copy moves itself; 0: the rest is the others'.
  virtual std::uint64_t Take(std::uint64_t offset, std::uint64_t want) = 0;
  // Waits for the others' ranges: FALSE with the first failure's code; moved: their bytes.
  virtual BOOL Finish(std::uint64_t& moved) = 0;
  // Stops the others and waits for them, before the temporary file is removed.
  virtual void Abandon() = 0;
};

// How a copy runs: what the caller already knows of the destination, and hooks for the share
// agent (progress, a stop between chunks, the span in which a stop must wait, a buffer of up to
// 1 MiB kept between copies, ranges moved by other connections).
struct CopyOptions {
  DestinationState destination = DestinationState::kUnknown;
  DWORD destinationAttributes = 0;  // with kPresent
  std::function<void(std::uint64_t bytes)> progress;
  std::function<bool()> stopped;  // true: the copy ends before its next chunk (ERROR_CANCELLED)
  std::function<void()> enterCritical, leaveCritical;
  std::vector<char>* buffer = nullptr;
  std::string temporaryMark;  // the run's mark for the temporary name; empty: this process's
  std::function<void(const std::string& path)> temporaryMade;  // once the temporary file exists
  CopyRanges* ranges = nullptr;
  // The largest buffer a file of more than 1 MiB moves through, asked once the files are open
  // (a far server's agent: 16 MiB); 1 MiB when not given.
  std::function<std::uint64_t()> largestBuffer;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Every entry of a folder but "." and "..", names already CP932 and safe to join to a path;
  // entries whose names cannot be named that way go to refused (when given). self (when given)
  // takes the folder's own data from its "." entry where the listing has one; its name stays
  // empty otherwise.
  virtual BOOL List(const std::string& folder, std::vector<FindData>& out, std::vector<RefusedName>* refused,
                    FindData* self) = 0;
  // Find data of one path; name is its last component.
  virtual BOOL Stat(const std::string& path, FindData& out) = 0;
  // Stat that may fail with ERROR_FILE_NOT_FOUND for a missing folder too (one request fewer
  // where telling the two apart costs one).
  virtual BOOL Lookup(const std::string& path, FindData& out) { return Stat(path, out); }
  virtual BOOL SetAttributes(const std::string& path, DWORD attributes) = 0;
  virtual BOOL MakeDirectory(const std::string& path) = 0;
  virtual BOOL RemoveFile(const std::string& path) = 0;
  virtual BOOL RemoveDirectory(const std::string& path) = 0;
  // Renames within the backend; replace allows an existing destination file to be replaced.
  virtual BOOL Rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual std::unique_ptr<Stream> Open(const std::string& path, OpenMode mode) = 0;
  virtual BOOL SetWriteTime(const std::string& path, std::uint64_t fileTime) = 0;
  // SetWriteTime for a file just written: its last access time may become the current time.
  virtual BOOL SetWriteTimeOfNew(const std::string& path, std::uint64_t fileTime) { return SetWriteTime(path, fileTime); }
  virtual BOOL DiskFree(const std::string& path, DiskSpace& out) = 0;
  virtual BOOL Volume(const std::string& path, VolumeInfo& out) = 0;
  // True for a folder that Windows lists without "." and ".." (a local root).
  virtual bool IsRoot(const std::string& folder) = 0;
  // Separator used when the shared code joins a folder and a name.
  virtual char Separator() const = 0;
  // Same volume (for renames): both paths belong to this backend.
  virtual bool SameVolume(const std::string& a, const std::string& b) = 0;
  // Whole-file read and write; the defaults go through Open.
  virtual bool ReadAll(const std::string& path, std::string& out, std::uint64_t maxBytes);
  virtual bool WriteAll(const std::string& path, const std::string& data);
  // A backend that copies to and from itself in one request (the share agents) takes every
  // copy that has one side on it; nullopt leaves the copy to the shared code.
  virtual std::optional<BOOL> CopyWhole(const std::string& from, const std::string& to, bool failIfExists,
                                        const CopyOptions& options) {
    return std::nullopt;
  }
};

Backend& LocalBackend();
// The share backend: the agents' client in the console, libsmbclient itself inside an agent,
// which installs it with SetSmbBackend before its first call.
Backend& SmbBackend();
Backend& AgentClientBackend();
// Reads the entries and refused entries of an agent's List reply (after its code), checking
// every name again as the agent does: a name that could leave its folder or that is no code
// page 932 text is refused, "." and ".." are dropped; then the folder's own data, when the reply
// carries it, to self (when given).
BOOL ReadAgentListing(smb::wire::Reader& reply, std::vector<FindData>& out, std::vector<RefusedName>* refused,
                      FindData* self = nullptr);
void SetSmbBackend(Backend* backend);
Backend& BackendFor(const std::string& path);

// Moves the bytes of an open source to an open destination until the end of the source, or as
// far as options.ranges lets it, through a buffer sized for size bytes (up to 1 MiB kept in
// options.buffer when given; a larger one the copy's own, and a second one when a far read's
// destination is written beside); moved: the bytes moved.
BOOL Pump(Stream& in, Stream& out, std::uint64_t size, const CopyOptions& options, std::uint64_t& moved);
// The shared copy: a temporary file beside the destination, named after it, then renamed over it.
BOOL CopyWith(const std::string& from, const std::string& to, bool failIfExists, const CopyOptions& options);
// "~vt<run's mark><hash of the name>.tmp" beside path: the first name every copy of one run to
// one destination tries, so the console can remove what a copy of an agent that died left.
std::string TemporaryNameFor(Backend& b, const std::string& path, const std::string& mark);
// The mark of the run in progress in this process (see BeginCopyRun).
std::string CopyRunMark();

// Shared helpers.
// 100-ns units since 1601 from a POSIX time and back.
std::uint64_t FileTimeFromUnix(std::int64_t seconds, long nanoseconds);
void UnixFromFileTime(std::uint64_t fileTime, std::int64_t& seconds, long& nanoseconds);
// Random lower-case hexadecimal digits for temporary names.
std::string RandomHex(int digits);
// A UTF-8 name that must never come back from a listing: empty, "." or "..", or holding a
// separator or a control character.
bool IsUnsafeName(const std::string& name);
// Sorts a UTF-8 name listed from a folder: false for "." and ".."; else either out gets its CP932
// form, or the refusal (a form fit for showing, its reason) is set.
bool TakeListedName(const std::string& utf8, std::string& out, RefusedName& refusal);

}  // namespace plat::fs::detail
