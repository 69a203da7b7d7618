// The console's share backend: every call is one request to an agent of this thread for the
// path's server (platform/smb_agent_client.h); copies with a share on one side are one request
// too, and the agent opens the local file itself.
#include "platform/agent_wire.h"
#include "platform/cp932.h"
#include "platform/fs_backend.h"
#include "platform/last_error.h"
#include "platform/smb_agent_client.h"

namespace plat::fs::detail {
namespace {

using smb::wire::Op;

// Every request starts with its op byte; the call sites chain on the fields that follow.
smb::wire::Writer Request(Op op) {
  smb::wire::Writer w;
  w.U8(static_cast<std::uint8_t>(op));
  return w;
}

// Sends a request for path's server; on success reader holds the reply's fields.
bool Ask(const std::string& path, const smb::wire::Writer& request, std::string& reply, smb::wire::Reader*& reader,
         std::optional<smb::wire::Reader>& storage) {
  // An agent is looked up per call from the path's server.
  smb::Agent* agent = smb::AcquireAgent(path);
  if (!agent) return false;
  if (!agent->Call(request.Frame(), reply)) return false;
  // reply and storage belong to the caller, so the reader stays usable after Ask returns.
  storage.emplace(reply);
  reader = &*storage;
  // Every reply starts with a 32-bit code. A reply too short to hold it becomes INVALID_DATA, and
  // a non-zero code becomes the last error.
  const DWORD code = reader->U32();
  if (!reader->ok()) return Fail(ERROR_INVALID_DATA);
  if (code != ERROR_SUCCESS) return Fail(code);
  return true;
}

// A request whose reply is its code alone.
BOOL Simple(const std::string& path, const smb::wire::Writer& request) {
  std::string reply;
  smb::wire::Reader* r = nullptr;
  std::optional<smb::wire::Reader> storage;
  return Ask(path, request, reply, r, storage) ? TRUE : FALSE;
}

// Reads a file in full when opened for reading; creates the file when opened for writing and
// sends what was written when it is closed.
class AgentStream : public Stream {
 public:
  AgentStream(std::string path, std::string data, bool writing)
      : path_(std::move(path)), data_(std::move(data)), writing_(writing) {}
  long long Read(char* buffer, std::size_t size) override {
    // pos_ never passes the data's size, so n is never negative; 0 means the end.
    const std::size_t n = std::min(size, data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, buffer);
    pos_ += n;
    return static_cast<long long>(n);
  }
  BOOL Write(const char* data, std::size_t size) override {
    data_.append(data, size);
    dirty_ = true;
    return TRUE;
  }
  BOOL Close() override {
    // A stream that was never written to sends nothing, leaving the file made at Open as it is.
    // dirty_ is cleared before sending, so a second Close does not send again.
    if (!writing_ || !dirty_) return TRUE;
    dirty_ = false;
    // The whole content goes in one request with CreateAlways, replacing the empty file made at
    // Open.
    return Simple(path_, Request(Op::WriteFile)
                             .Str(path_)
                             .U8(static_cast<std::uint8_t>(OpenMode::CreateAlways))
                             .Str(data_));
  }

 private:
  std::string path_, data_;
  std::size_t pos_ = 0;
  bool writing_, dirty_ = false;
};

// A name as the agent listed it, checked again: false for "." and ".."; else either it may be
// handed on, or refusal gets a form fit for showing and the reason.
bool TakeAgentName(const std::string& name, RefusedName& refusal) {
  const std::optional<std::string> utf8 = cp932::ToUtf8(name);
  std::string checked;
  if (TakeListedName(utf8 ? *utf8 : cp932::ToUtf8Lossy(name), checked, refusal)) {
    if (utf8) return true;
    refusal.reason = ERROR_NO_UNICODE_TRANSLATION;
    refusal.data.name = checked;
  }
  return false;
}

class AgentFs : public Backend {
 public:
  BOOL List(const std::string& folder, std::vector<FindData>& out, std::vector<RefusedName>* refused,
            FindData* self) override {
    std::string reply;
    smb::wire::Reader* r = nullptr;
    std::optional<smb::wire::Reader> storage;
    if (!Ask(folder, Request(Op::List).Str(folder), reply, r, storage)) return FALSE;
    // The reply's layout is parsed by ReadAgentListing.
    return ReadAgentListing(*r, out, refused, self);
  }

  // Stat and Lookup send the same request and differ only in the byte passed as tellMissingFolder.
  BOOL Stat(const std::string& path, FindData& out) override { return StatAs(path, out, true); }
  BOOL Lookup(const std::string& path, FindData& out) override { return StatAs(path, out, false); }

  BOOL SetAttributes(const std::string& path, DWORD attributes) override {
    return Simple(path, Request(Op::SetAttributes).Str(path).U32(attributes));
  }
  BOOL MakeDirectory(const std::string& path) override { return Simple(path, Request(Op::MakeDirectory).Str(path)); }
  BOOL RemoveFile(const std::string& path) override { return Simple(path, Request(Op::RemoveFile).Str(path)); }
  BOOL RemoveDirectory(const std::string& path) override {
    return Simple(path, Request(Op::RemoveDirectory).Str(path));
  }
  BOOL Rename(const std::string& from, const std::string& to, bool replace) override {
    return Simple(from, Request(Op::Rename).Str(from).Str(to).U8(replace ? 1 : 0));
  }

  std::unique_ptr<Stream> Open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::Read) {
      std::string data;
      // The whole file is fetched at once, capped at one frame less 64 bytes.
      if (!ReadAll(path, data, smb::wire::kMaxFrame - 64)) return nullptr;
      return std::make_unique<AgentStream>(path, std::move(data), false);
    }
    // The file is made (or emptied) now, so that CreateNew refuses an existing one at once.
    if (!Simple(path, Request(Op::WriteFile).Str(path).U8(static_cast<std::uint8_t>(mode)).Str(""))) return nullptr;
    return std::make_unique<AgentStream>(path, std::string(), true);
  }

  BOOL SetWriteTime(const std::string& path, std::uint64_t fileTime) override {
    // The last byte, 0 here and 1 in SetWriteTimeOfNew, is the only difference between the two
    // requests.
    return Simple(path, Request(Op::SetWriteTime).Str(path).U64(fileTime).U8(0));
  }
  BOOL SetWriteTimeOfNew(const std::string& path, std::uint64_t fileTime) override {
    return Simple(path, Request(Op::SetWriteTime).Str(path).U64(fileTime).U8(1));
  }

  BOOL DiskFree(const std::string& path, DiskSpace& out) override {
    std::string reply;
    smb::wire::Reader* r = nullptr;
    std::optional<smb::wire::Reader> storage;
    if (!Ask(path, Request(Op::DiskFree).Str(path), reply, r, storage)) return FALSE;
    // Fields are read in wire order. On a short reply out may already be partly filled when
    // INVALID_DATA is returned.
    out.freeToCaller = r->U64();
    out.total = r->U64();
    out.totalFree = r->U64();
    out.sectorsPerCluster = r->U32();
    out.bytesPerSector = r->U32();
    out.freeClusters = r->U32();
    out.totalClusters = r->U32();
    return r->ok() ? TRUE : Fail(ERROR_INVALID_DATA);
  }

  BOOL Volume(const std::string& path, VolumeInfo& out) override {
    std::string reply;
    smb::wire::Reader* r = nullptr;
    std::optional<smb::wire::Reader> storage;
    if (!Ask(path, Request(Op::Volume).Str(path), reply, r, storage)) return FALSE;
    out.label = r->Str();
    out.fileSystem = r->Str();
    out.serialNumber = r->U32();
    out.maxComponentLength = r->U32();
    out.flags = r->U32();
    return r->ok() ? TRUE : Fail(ERROR_INVALID_DATA);
  }

  // No share path counts as a root.
  bool IsRoot(const std::string&) override { return false; }
  char Separator() const override { return '\\'; }
  bool SameVolume(const std::string& a, const std::string& b) override { return smb::SameShare(a, b); }

  bool ReadAll(const std::string& path, std::string& out, std::uint64_t maxBytes) override {
    std::string reply;
    smb::wire::Reader* r = nullptr;
    std::optional<smb::wire::Reader> storage;
    // The cap keeps the reply within one frame, whatever the caller asks for.
    const std::uint64_t cap = std::min<std::uint64_t>(maxBytes, smb::wire::kMaxFrame - 64);
    if (!Ask(path, Request(Op::ReadAll).Str(path).U64(cap), reply, r, storage)) return false;
    out = r->Str();
    return r->ok() || Fail(ERROR_INVALID_DATA);
  }

  bool WriteAll(const std::string& path, const std::string& data) override {
    // Data over one frame less 64 bytes is refused before anything is sent.
    if (data.size() > smb::wire::kMaxFrame - 64) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return Simple(path, Request(Op::WriteAll).Str(path).Str(data)) != FALSE;
  }

  std::optional<BOOL> CopyWhole(const std::string& from, const std::string& to, bool failIfExists,
                                const CopyOptions& options) override {
    // Two shares on different servers go through a local temporary file. Otherwise a single Copy
    // request goes to the agent of the share side, the source's when both are shares.
    const bool fromShare = IsSharePath(from), toShare = IsSharePath(to);
    if (fromShare && toShare && !smb::SameServer(from, to)) return CopyBetweenServers(from, to, failIfExists);
    return Simple(fromShare ? from : to, CopyRequest(from, to, failIfExists, options));
  }

  static smb::wire::Writer CopyRequest(const std::string& from, const std::string& to, bool failIfExists,
                                       const CopyOptions& options) {
    return Request(Op::Copy)
        .Str(from)
        .Str(to)
        .U8(failIfExists ? 1 : 0)
        .U8(static_cast<std::uint8_t>(options.destination))
        .U32(options.destinationAttributes)
        .Str(options.temporaryMark.empty() ? CopyRunMark() : options.temporaryMark);
  }

 private:
  BOOL StatAs(const std::string& path, FindData& out, bool tellMissingFolder) {
    std::string reply;
    smb::wire::Reader* r = nullptr;
    std::optional<smb::wire::Reader> storage;
    if (!Ask(path, Request(Op::Stat).Str(path).U8(tellMissingFolder ? 1 : 0), reply, r, storage)) return FALSE;
    out = r->Find();
    return r->ok() ? TRUE : Fail(ERROR_INVALID_DATA);
  }

  // Two servers: through a local temporary file, each half run by its own server's agent.
  BOOL CopyBetweenServers(const std::string& from, const std::string& to, bool failIfExists) {
    const std::string temp = GetTempFileName(GetTempPath(), "vtc");
    if (temp.empty()) return FALSE;
    BOOL ok = CopyFile(from, temp, false);
    if (ok) ok = CopyFile(temp, to, failIfExists);
    // The copies' error is kept, so the cleanup below cannot overwrite what the caller sees. The
    // temporary file's attributes are reset before it is removed.
    const DWORD keep = GetLastError();
    LocalBackend().SetAttributes(temp, FILE_ATTRIBUTE_NORMAL);
    LocalBackend().RemoveFile(temp);
    SetLastError(keep);
    return ok;
  }
};

}  // namespace

// The reply holds, in order: a count and the entries the agent offers, each checked again by
// TakeAgentName; a count and the entries the agent itself refused, each followed by a reason; and
// a flag byte, with the folder's own entry when that byte is non-zero. self is written only when
// the whole reply was read. On a parse failure out and refused may already hold entries.
BOOL ReadAgentListing(smb::wire::Reader& r, std::vector<FindData>& out, std::vector<RefusedName>* refused,
                      FindData* self) {
  auto refuse = [refused](FindData d, const RefusedName& refusal) {
    if (!refused) return;
    RefusedName one;
    one.data = std::move(d);
    one.data.name = refusal.data.name;
    one.reason = refusal.reason;
    refused->push_back(std::move(one));
  };
  const std::uint32_t n = r.U32();
  // Each loop stops at the first read error, and the check below then reports it.
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
    FindData d = r.Find();
    RefusedName refusal;
    if (TakeAgentName(d.name, refusal))
      out.push_back(std::move(d));
    else if (refusal.reason != ERROR_SUCCESS)
      refuse(std::move(d), refusal);
  }
  const std::uint32_t left = r.U32();
  for (std::uint32_t i = 0; i < left && r.ok(); ++i) {
    FindData d = r.Find();
    RefusedName refusal;
    refusal.reason = r.U32();
    // Only the form fit for showing goes on.
    RefusedName shown;
    if (TakeAgentName(d.name, shown))
      refusal.data.name = d.name;
    else
      refusal.data.name = shown.reason == ERROR_SUCCESS ? std::string("?") : shown.data.name;
    // A refusal with no reason from the agent is reported as INVALID_NAME.
    if (refusal.reason == ERROR_SUCCESS) refusal.reason = ERROR_INVALID_NAME;
    refuse(std::move(d), refusal);
  }
  FindData folder;
  // With a zero flag, self gets a default FindData.
  if (r.U8() != 0) {
    folder = r.Find();
    folder.name = ".";
  }
  if (!r.ok()) return Fail(ERROR_INVALID_DATA);
  if (self) *self = std::move(folder);
  return TRUE;
}

Backend& AgentClientBackend() {
  static AgentFs fs;
  return fs;
}

}  // namespace plat::fs::detail
