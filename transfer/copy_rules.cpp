/*
 * Decides from an entry's flags whether each file is copied or skipped, builds the source and
 * destination folders of an entry for sending or receiving, and checks names and relative folders
 * before they are appended below a local folder. None of it touches the file system. A caller asks
 * NeedsDestinationLookup first and passes the found destination, or null, to DecideFile.
 */
#include "transfer/copy_rules.h"

#include "platform/cp932.h"
#include "platform/path_text.h"
#include "profiles/transfer_entry_rules.h"

namespace copy_rules {
namespace {

// Any one of these on an existing destination sets clearAttributes under kOverwriteReadOnly.
constexpr DWORD kProtectedAttributes =
    plat::fs::FILE_ATTRIBUTE_READONLY | plat::fs::FILE_ATTRIBUTE_HIDDEN | plat::fs::FILE_ATTRIBUTE_SYSTEM;

using plat::path::EndsWithSeparator;

// The server-side folder with '/' as its separator, for a local path.
std::string ToLocalSeparators(const std::string& folder) {
  std::string out;
  out.reserve(folder.size());
  // A CP932 lead byte and its trail are copied together, so a trail byte equal to '\' stays as it
  // is; a lead byte in the last position falls to the else branch.
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folder[i]);
    if (plat::cp932::IsLeadByte(c) && i + 1 < folder.size()) {
      out += folder.substr(i, 2);
      ++i;
    } else {
      out += c == '\\' ? '/' : static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool NeedsDestinationLookup(int flags) {
  return (flags & (kCopyIfExists | kCopyIfMissing | kSkipIfNewer | kSkipIfSame | kOverwriteReadOnly)) != 0;
}

FileDecision DecideFile(int flags, const plat::fs::FindData& source, const plat::fs::FindData* destination) {
  FileDecision d;
  // With none of these flags every file is copied and no comparison is logged.
  if (!NeedsDestinationLookup(flags)) return d;
  if (!destination) {
    if (flags & kCopyIfExists) d.action = FileDecision::kSkip;
    return d;
  }
  // The destination exists here, so kCopyIfMissing skips before any time is compared.
  if (flags & kCopyIfMissing) {
    d.action = FileDecision::kSkip;
    return d;
  }
  // When kSkipIfNewer copies, kSkipIfSame below can still skip, leaving "COPIED" then "SKIPPED" in
  // comparisons.
  if (flags & kSkipIfNewer) {
    if (source.lastWriteTime < destination->lastWriteTime) {
      d.comparisons.push_back("SKIPPED");
      d.action = FileDecision::kSkip;
      return d;
    }
    d.comparisons.push_back("COPIED");
  }
  if (flags & kSkipIfSame) {
    const std::uint64_t a = source.lastWriteTime, b = destination->lastWriteTime;
    // The difference is taken in whichever order stays non-negative, then divided by 10000: a gap
    // of 20000000 gives 2000, which still counts as the same time.
    const std::uint64_t ms = (a > b ? a - b : b - a) / 10000;
    // Whole sizes: files that differ by a multiple of 4 GiB are not the same.
    if (source.size == destination->size && ms <= kSameTimeMilliseconds) {
      d.comparisons.push_back("SKIPPED");
      d.action = FileDecision::kSkip;
      return d;
    }
    d.comparisons.push_back("COPIED");
  }
  if ((flags & kOverwriteReadOnly) && (destination->attributes & kProtectedAttributes)) d.clearAttributes = true;
  return d;
}

EntryFolders BuildEntryFolders(bool send, const std::string& share, const std::string& serverName,
                               const std::string& sourceDir, const std::string& targetDir) {
  EntryFolders f;
  if (send) {
    f.source = sourceDir;
    f.destination = transfer_entry::JoinServerFolder(share, targetDir);
    return f;
  }
  f.source = transfer_entry::JoinServerFolder(share, sourceDir);
  f.destination = targetDir;
  // Receive example: targetDir "C:/in", serverName "srv", sourceDir "data\sub" give
  // "C:/in/srv/data/sub"; an empty sourceDir ends the path at the server name.
  if (!EndsWithSeparator(f.destination)) f.destination += '/';
  f.destination += serverName;
  std::string below = ToLocalSeparators(sourceDir);
  if (!below.empty() && below[0] != '/') f.destination += '/';
  f.destination += below;
  return f;
}

bool IsSafeFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A trail byte is never checked, so a two-byte character whose trail is '\' is allowed.
    if (plat::cp932::IsLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
  }
  return true;
}

bool StaysInside(const std::string& relativeFolder) {
  for (const std::string& part : plat::path::SplitComponents(relativeFolder))
    if (part == "..") return false;
  return true;
}

std::string WithTrailingSeparator(const std::string& folder, char separator) {
  return EndsWithSeparator(folder) ? folder : folder + separator;
}

}  // namespace copy_rules
