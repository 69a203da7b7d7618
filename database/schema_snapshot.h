/*
 * Records the bytes of each file before a change, or that the file was absent. Restore can then
 * write the old contents back, or delete files the change created.
 */
#pragma once
// Schema.ini files as they were before a change, to put back when the change fails.
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"

class CSchemaSnapshot {
 public:
  void Take(const std::string& path) {
    for (const auto& s : m_files) {
      // A path already taken keeps its first snapshot, which is the state before the change.
      if (s.path == path) return;
    }
    std::string bytes;
    const bool exists = plat::fs::GetFileAttributes(path) != plat::fs::INVALID_FILE_ATTRIBUTES;
    if (exists) plat::fs::ReadWholeFile(path, bytes, 64u << 20);
    m_files.push_back({path, exists ? std::optional<std::string>(bytes) : std::nullopt});
  }
  void Restore() const {
    // The last error is saved and set back, so the caller can still report the failure that led
    // here.
    const DWORD error = plat::GetLastError();
    for (const auto& s : m_files) {
      std::string os;
      if (!plat::fs::ToOsPath(s.path, os)) continue;
      if (s.bytes) plat::detail::AtomicWriteFile(os, *s.bytes, 0644);
      else plat::fs::DeleteFile(s.path);
    }
    plat::SetLastError(error);
  }

 private:
  struct File {
    std::string path;
    std::optional<std::string> bytes;
  };
  std::vector<File> m_files;
};
