#pragma once
// The benchmarks' observer of a pool run: waits for its end and keeps each row's last status.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "transfer/transfer_observer.h"

// Waits for the end of a pool run.
class EndWaiter : public ITransferObserver {
 public:
  bool IsRunning() const override { return true; }
  void OnPoolStarted() override {}
  void OnPoolFinished() override {
    std::lock_guard<std::mutex> g(m_);
    done_ = true;
    cv_.notify_all();
  }
  void OnServerStarted(int) override {}
  void OnServerFinished(int, const CTransferOutcome&) override {}
  void OnServerStatusId(int row, UINT id) override {
    std::lock_guard<std::mutex> g(m_);
    status_[row] = id;
  }
  void OnServerSituation(int, const std::string&) override {}
  void OnServerDetail(int row, const std::string& text) override {
    std::lock_guard<std::mutex> g(m_);
    detail_[row] = text;
  }
  void OnServerDiskSpace(int, const std::string&, const std::string&) override {}
  void OnServerFolders(int, const std::string&, const std::string&) override {}
  void OnServerTotals(int, std::int64_t, std::int64_t, int) override {}
  void OnServerFailed(int, int) override {}
  void OnServerSkipped(int, int) override {}
  void Wait() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return done_; });
  }
  // The rows' last status ids and how many rows ended with each, with one row's detail text.
  std::string Statuses() {
    std::lock_guard<std::mutex> g(m_);
    std::map<UINT, std::pair<int, int>> byStatus;  // count, a row
    for (const auto& [row, id] : status_) {
      auto& entry = byStatus[id];
      if (entry.first++ == 0) entry.second = row;
    }
    std::string out;
    for (const auto& [id, entry] : byStatus) {
      out += "status " + std::to_string(id) + ": " + std::to_string(entry.first) + " rows";
      const auto detail = detail_.find(entry.second);
      if (detail != detail_.end() && !detail->second.empty()) out += " (" + detail->second + ")";
      out += "; ";
    }
    return out;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::map<int, UINT> status_;
  std::map<int, std::string> detail_;
};
