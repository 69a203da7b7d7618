/*
 * Queries a volume and a disk through the file system; the disk page keeps free and total bytes as
 * decimal text and in a short form.
 */
#include "transfer/share_info_pending.h"

#include "platform/file_system.h"
#include "platform/message_format.h"

namespace {
std::string ShortSize(std::uint64_t n) {
  // Below 1 GiB, whole MiB; otherwise GiB with one truncated decimal: 1.5 GiB is 1536 MiB, 512
  // left, 5120/1024 = 5, giving "1.5G".
  if (n < (1ull << 30)) return plat::StringPrintf("%lluM", static_cast<unsigned long long>(n >> 20));
  return plat::StringPrintf("%llu.%lluG", static_cast<unsigned long long>(n >> 30),
                            static_cast<unsigned long long>(((n >> 20) % 1024) * 10 / 1024));
}
}  // namespace

BOOL CPageVolume::Query(const std::string& path) {
  plat::fs::VolumeInfo info;
  return plat::fs::GetVolumeInformation(path, info);
}

BOOL CPageDisk::Query(const std::string& path) {
  plat::fs::DiskSpace space;
  if (!plat::fs::GetDiskFreeSpace(path, space)) return FALSE;
  m_strFree = std::to_string(space.totalFree);
  m_strTotal = std::to_string(space.total);
  m_strFreeShort = ShortSize(space.totalFree);
  m_strTotalShort = ShortSize(space.total);
  return TRUE;
}
