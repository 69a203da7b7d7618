#pragma once
// A database builder's observer for tests and benchmarks: it hears the start of each file (when
// asked to) and the end of the run, nothing else.
#include <functional>
#include <utility>

#include "database/db_builder.h"

namespace testenv {
class BuilderEndObserver : public IDBBuilderObserver {
 public:
  // onEnd runs on the worker, where a view's observer posts the end of the run: it must not wait.
  explicit BuilderEndObserver(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) {}

  // On the worker, before each file.
  std::function<void()> onFileStarted;

  void OnDatabaseCreationStarting() override {}
  void ShowFoundCount(int) override {}
  void OnCountingFiles() override {}
  void OnCreatingDatabase() override {}
  void OnFileStarted() override {
    if (onFileStarted) onFileStarted();
  }
  void OnRecordRead(const CCatalogRecord&) override {}
  void OnFileFinished() override {}
  void PostDatabaseCreationFinished() override { m_onEnd(); }

 private:
  std::function<void()> m_onEnd;
};
}  // namespace testenv
