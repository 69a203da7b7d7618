#pragma once
// A file written through a temporary name beside its target and put in its place only by
// Commit: a writer dropped without a commit removes its temporary file and leaves the target as
// it was. After a commit the previous target is kept aside until the writer is dropped, so that
// Revert can put it back when a later step of the same change fails. Writes are buffered.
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
  // Undoes a commit: the previous target is put back (or the target removed when there was
  // none). False with the last error set when it cannot be.
  bool Revert();
  // Drops an uncommitted file; after a commit, drops the previous target (the commit stands).
  void Discard();

 private:
  bool Flush();

  std::string m_target;
  std::string m_temp;
  std::string m_previous;  // the previous target, kept aside after a commit
  bool m_committed = false;
  std::string m_buffer;
  int m_fd = -1;
};
