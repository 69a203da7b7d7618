// Queries and texts of the server property pages, and the snapshot the property sheet reads.
#include "transfer/server_info_query.h"

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/system_helpers.h"

std::string ShortSizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1ULL << 20, kGiB = 1ULL << 30;
  if (bytes < kGiB) {
    return plat::FormatMessage("%1!d!M", {static_cast<std::int64_t>(bytes / kMiB)});
  }
  std::int64_t tenth = static_cast<std::int64_t>((bytes / kMiB) % 1024 * 10 / 1024);
  return plat::FormatMessage("%1!d!.%2!1d!G", {static_cast<std::int64_t>(bytes / kGiB), tenth});
}

std::string QueryRootPath(const std::string& path) {
  return IsLastChar(path, "\\") ? path + "\\" : path;
}

BOOL CPageVolume::Query(const std::string& path) {
  plat::fs::VolumeInfo info;
  if (!plat::fs::GetVolumeInformation(QueryRootPath(path), info)) return FALSE;
  VolumePageData d;
  d.m_strVolumeName = info.label;
  d.m_strPath = path;
  d.m_strFileSystem = info.fileSystem;
  d.m_dwSerialNumber = info.serialNumber;
  d.m_dwMaxNameLength = info.maxComponentLength;
  auto has = [&](DWORD flag) -> BOOL { return (info.flags & flag) ? TRUE : FALSE; };
  d.m_bCaseSensitive = has(0x1);
  d.m_bCasePreserved = has(0x2);
  d.m_bUnicode = has(0x4);
  d.m_bAcl = has(0x8);
  d.m_bFileCompression = has(0x10);
  d.m_bDiskQuotas = has(0x20);
  d.m_bSparseFiles = has(0x40);
  d.m_bReparsePoints = has(0x80);
  d.m_bCompressedVolume = has(0x8000);
  d.m_bObjectIds = has(0x10000);
  d.m_bEncryption = has(0x20000);
  m_data = d;
  return TRUE;
}

BOOL CPageDisk::Query(const std::string& path) {
  std::string root = QueryRootPath(path);
  if (!QueryEx(root)) {
    // The query by clusters only where the byte one is not offered; any other failure would only
    // repeat itself (and a share that does not answer would be waited for twice).
    const DWORD error = plat::GetLastError();
    if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED) return FALSE;
    if (!QueryFallback(root)) return FALSE;
  }
  m_data.m_strFolder = path;
  return TRUE;
}

BOOL CPageDisk::QueryEx(const std::string& root) {
  plat::fs::DiskSpace space;
  if (!plat::fs::GetDiskFreeSpace(root, space)) return FALSE;
  // The volume's free bytes, not only those available to the caller.
  m_data.m_strFree = std::to_string(space.totalFree);
  m_data.m_strTotal = std::to_string(space.total);
  m_data.m_strFreeShort = ShortSizeText(space.totalFree);
  m_data.m_strTotalShort = ShortSizeText(space.total);
  return TRUE;
}

BOOL CPageDisk::QueryFallback(const std::string& root) {
  plat::fs::DiskSpace space;
  if (!plat::fs::GetDiskFreeSpace(root, space)) return FALSE;
  // Cluster counts times cluster size, in 64 bits: a volume of 4 GiB or more shows its size.
  const std::uint64_t cluster = std::uint64_t{space.sectorsPerCluster} * space.bytesPerSector;
  const std::uint64_t freeBytes = space.freeClusters * cluster;
  const std::uint64_t totalBytes = space.totalClusters * cluster;
  m_data.m_strFree = std::to_string(freeBytes);
  m_data.m_strTotal = std::to_string(totalBytes);
  m_data.m_strFreeShort = ShortSizeText(freeBytes);
  m_data.m_strTotalShort = ShortSizeText(totalBytes);
  return TRUE;
}

void CShareInfoSnapshot::Publish(const CPageVolume* volume, const CPageDisk* disk) {
  std::optional<VolumePageData> v;
  std::optional<DiskPageData> d;
  if (volume) v = volume->GetData();
  if (disk) d = disk->GetData();
  std::lock_guard<std::mutex> lock(m_lock);
  m_volume = std::move(v);
  m_disk = std::move(d);
}

std::unique_ptr<CPageVolume> CShareInfoSnapshot::MakeVolumePage() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_volume ? std::make_unique<CPageVolume>(*m_volume) : nullptr;
}

std::unique_ptr<CPageDisk> CShareInfoSnapshot::MakeDiskPage() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_disk ? std::make_unique<CPageDisk>(*m_disk) : nullptr;
}

std::optional<DiskPageData> CShareInfoSnapshot::GetDisk() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_disk;
}
