#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat::fs::detail {
namespace {
constexpr std::size_t kHugePage = 2u << 20;
}

LargeBuffer::LargeBuffer(std::size_t size) {
  // One huge page more than asked, so that the buffer can start on a huge page's boundary.
  const std::size_t mapped = size + kHugePage;
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  mapping_ = p;
  mapped_ = mapped;
  const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  data_ = reinterpret_cast<char*>(start);
  size_ = size;
  ::madvise(data_, size_, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
  if (mapping_) ::munmap(mapping_, mapped_);
}

}  // namespace plat::fs::detail
