#pragma once
// What the server-job tests share: an observer that records every call as a line, a transfer
// profile built in memory, the events of a server's log, and catalog blobs built as servers
// make them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "descrambler/vrn_translate.h"
#include "platform/system_helpers.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "transfer/page_log.h"
#include "transfer/server_item.h"
#include "transfer/transfer_pool.h"
#include "transfer/transfer_observer.h"

namespace jobtest {

// Records the calls as text ("status 48", "folders <src> <dst>", "totals <bytes> <copied>"; the
// copy time is left out). onCall runs after each record, on the calling thread.
class Recorder : public ITransferObserver {
 public:
  bool IsRunning() const override { return running; }
  CEngineContext GetEngineContext() const override { return context; }
  void OnPoolStarted() override { Add("pool-started"); }
  void OnPoolFinished() override { Add("pool-finished"); }
  void OnServerStarted(int row) override { Add("started " + std::to_string(row)); }
  void OnServerFinished(int row, const CTransferOutcome&) override { Add("finished " + std::to_string(row)); }
  void OnServerStatusId(int, UINT id) override { Add("status " + std::to_string(id)); }
  void OnServerSituation(int, const std::string& t) override { Add("situation " + t); }
  void OnServerDetail(int, const std::string&) override { Add("detail"); }
  void OnServerDiskSpace(int, const std::string&, const std::string&) override { Add("disk"); }
  void OnServerFolders(int, const std::string& s, const std::string& d) override { Add("folders " + s + " " + d); }
  void OnServerTotals(int, std::int64_t bytes, std::int64_t, int copied) override {
    Add("totals " + std::to_string(bytes) + " " + std::to_string(copied));
  }
  void OnServerFailed(int, int n) override { Add("failed " + std::to_string(n)); }
  void OnServerSkipped(int, int n) override { Add("skipped " + std::to_string(n)); }
  void OnServerLogFailed(int, const std::string& text) override { Add("log-failed " + text); }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> g(m_);
    return calls_;
  }
  bool Has(const std::string& call) {
    for (const auto& c : Calls())
      if (c == call) return true;
    return false;
  }

  std::function<void(const std::string&)> onCall;
  std::atomic<bool> running{false};
  CEngineContext context;  // set before the job runs

 private:
  void Add(const std::string& call) {
    {
      std::lock_guard<std::mutex> g(m_);
      calls_.push_back(call);
    }
    if (onCall) onCall(call);
  }
  std::mutex m_;
  std::vector<std::string> calls_;
};

// Starts a prepared pool with view as its observer and waits for the run's end; false when the
// pool refused to start. A hook the test set on the view still sees every call.
inline bool RunPoolToEnd(CTransferPool& pool, Recorder& view) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  view.onCall = [&, hook = view.onCall](const std::string& call) {
    if (hook) hook(call);
    if (call != "pool-finished") return;
    std::lock_guard<std::mutex> g(m);
    done = true;
    cv.notify_all();
  };
  if (!pool.Start(&view)) return false;
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return done; });
  return true;
}

// item as row `row` of view, named name, on share ("\\server\share") with the account given.
inline void SetUpRow(CServerItem& item, const std::string& name, const std::string& share, const std::string& account,
                     const std::string& password, Recorder& view, int row) {
  item.SetName(name);
  item.SetValue(share);
  item.SetAccount(account);
  item.SetPassword(password);
  item.SetOwner(&view);
  item.SetRow(row);
}

// A transfer profile with every log level on.
inline void InitProfile(CConfigDest& profile, int direction) {
  profile.SetDirection(direction);
  profile.LogPage().m_bInfo = profile.LogPage().m_bNotice = 1;
  profile.LogPage().m_bError = profile.LogPage().m_bReport = 1;
  profile.SetContinueOnError(true);
}

inline CTransferFileItem* AddEntry(CConfigDest& profile, const std::string& source, const std::string& target,
                                   int flags = 1, const std::string& pattern = "*.*", int subfolders = 0) {
  auto* entry = new CTransferFileItem();
  entry->SetDirection(profile.GetDirection());
  entry->SetName(source);
  entry->SetValue(target);
  entry->SetFilePattern(pattern);
  entry->SetFlags(flags);
  entry->SetSubdirectories(subfolders);
  profile.AddItem(entry);
  return entry;
}

// "EVENT subject" of each log line (the detail left out unless asked for).
// A system message as a log line's detail holds it: without the blanks at its end.
inline std::string LoggedError(DWORD code) {
  std::string text = FormatSystemError(code);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
inline std::vector<std::string> LogEvents(CServerItem& item, bool withDetail = false) {
  std::vector<std::string> out;
  for (const LogRow& r : item.GetLogPage()->GetRows())
    out.push_back(r.event + " " + r.subject + (withDetail ? " " + r.detail : std::string()));
  return out;
}
inline std::vector<std::string> LogEventNames(CServerItem& item) {
  std::vector<std::string> out;
  for (const LogRow& r : item.GetLogPage()->GetRows()) out.push_back(r.event);
  return out;
}

inline const unsigned char kBlobKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                           0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
// A catalog blob of the payload in the code page, as the servers make it.
inline std::string Scramble(const std::string& plain, std::uint32_t codePage) {
  std::string blob(36 + plain.size(), '\0');
  std::memcpy(blob.data(), vrn::kBlobHeader, 16);
  std::memcpy(blob.data() + 16, kBlobKey, 16);
  for (int b = 0; b < 4; ++b) blob[32 + b] = static_cast<char>(codePage >> (8 * b));
  for (std::size_t i = 0; i < plain.size(); ++i)
    blob[36 + i] = static_cast<char>(((static_cast<unsigned char>(plain[i]) ^ kBlobKey[i % 16]) + i + 1) % 256);
  return blob;
}

}  // namespace jobtest
