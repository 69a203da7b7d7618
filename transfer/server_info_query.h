#pragma once
// What a job reads of a share: the volume information and the disk space (the data of the
// volume and disk pages of a server's property sheet), without a window; the pages that show
// them are in server_pages_view.h.
//
// A job queries its own volume and disk pages on its worker thread; the property sheet never
// shows those objects. The job publishes copies in a CShareInfoSnapshot under its lock, and the
// sheet builds pages of its own from it, so a page the job replaces or deletes during a run is
// never one the user is looking at.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win_types.h"

// "%1!d!M" of whole MiB below 1 GiB, else whole GiB, a point, the tenths of a GiB (the remainder
// in MiB times 10 / 1024, rounded down) and "G".
std::string ShortSizeText(std::uint64_t bytes);
// The path with a backslash appended unless it already ends in one (double-byte aware).
std::string QueryRootPath(const std::string& path);

// What the volume page shows.
struct VolumePageData {
  BOOL m_bCasePreserved = FALSE;    // 0x2
  BOOL m_bCaseSensitive = FALSE;    // 0x1
  BOOL m_bFileCompression = FALSE;  // 0x10
  BOOL m_bAcl = FALSE;              // 0x8
  BOOL m_bEncryption = FALSE;       // 0x20000
  BOOL m_bObjectIds = FALSE;        // 0x10000
  BOOL m_bReparsePoints = FALSE;    // 0x80
  BOOL m_bSparseFiles = FALSE;      // 0x40
  BOOL m_bUnicode = FALSE;          // 0x4
  BOOL m_bCompressedVolume = FALSE; // 0x8000
  std::string m_strFileSystem;
  DWORD m_dwMaxNameLength = 0;
  std::string m_strVolumeName;
  std::string m_strPath;
  BOOL m_bDiskQuotas = FALSE;  // 0x20
  DWORD m_dwSerialNumber = 0;
};

// What the disk page shows: sizes in bytes (decimal) and short.
struct DiskPageData {
  std::string m_strTotal;
  std::string m_strFree;
  std::string m_strFolder;
  std::string m_strTotalShort;
  std::string m_strFreeShort;
};

class CPageVolume {
 public:
  static constexpr int kTabIcon = 12;

  CPageVolume() = default;
  explicit CPageVolume(const VolumePageData& data) : m_data(data) {}
  virtual ~CPageVolume() = default;
  // Reads the volume information of path (queried as its root path); FALSE leaves the page as it was.
  virtual BOOL Query(const std::string& path);
  const VolumePageData& GetData() const { return m_data; }

 private:
  VolumePageData m_data;
};

class CPageDisk {
 public:
  static constexpr int kTabIcon = 13;

  CPageDisk() = default;
  explicit CPageDisk(const DiskPageData& data) : m_data(data) {}
  virtual ~CPageDisk() = default;
  // Free and total space of path: the byte query, else the one by cluster counts; FALSE leaves the page as it was.
  virtual BOOL Query(const std::string& path);
  virtual BOOL QueryFallback(const std::string& root);
  virtual BOOL QueryEx(const std::string& root);

  const DiskPageData& GetData() const { return m_data; }
  std::string GetFree() const { return m_data.m_strFree; }
  std::string GetTotal() const { return m_data.m_strTotal; }
  std::string GetFreeShort() const { return m_data.m_strFreeShort; }
  std::string GetTotalShort() const { return m_data.m_strTotalShort; }

 private:
  DiskPageData m_data;
};

// The volume and disk information a server's last job read, published for its property sheet.
class CShareInfoSnapshot {
 public:
  // Replaces what is published with copies of the pages' data (null: none).
  void Publish(const CPageVolume* volume, const CPageDisk* disk);
  // New pages with the published data for one sheet; null when there is none.
  std::unique_ptr<CPageVolume> MakeVolumePage() const;
  std::unique_ptr<CPageDisk> MakeDiskPage() const;
  std::optional<DiskPageData> GetDisk() const;

 private:
  mutable std::mutex m_lock;
  std::optional<VolumePageData> m_volume;
  std::optional<DiskPageData> m_disk;
};
