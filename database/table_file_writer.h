#pragma once
// A file written through a temporary name beside its target and put in its place only by
// Commit: a writer dropped without a commit removes its temporary file and leaves the target as
// it was. Writes are buffered.
#include <string>

class CTableFileWriter {
 public:
  CTableFileWriter() = default;
  ~CTableFileWriter() { Discard(); }
  CTableFileWriter(const CTableFileWriter&) = delete;
  CTableFileWriter& operator=(const CTableFileWriter&) = delete;

  // osTarget is an operating-system (UTF-8) path; false with the last error set.
  bool Create(const std::string& osTarget);
  bool Write(const std::string& bytes);
  // Flushes to disk, closes and renames over the target; false with the last error set (the
  // target is then unchanged).
  bool Commit();
  void Discard();

 private:
  bool Flush();

  std::string m_target;
  std::string m_temp;
  std::string m_buffer;
  int m_fd = -1;
};
