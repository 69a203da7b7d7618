#pragma once
// A copy's large buffer: mapped on its own in huge pages where the system has them (touched first
// at a small part of the cost of small pages), and given back to the system at its end.

#include <cstddef>

namespace plat::fs::detail {

class LargeBuffer {
 public:
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }  // nullptr when no memory could be mapped
  std::size_t size() const { return size_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace plat::fs::detail
