#pragma once
// The rules of a server's job that need no file system: which files an entry's copy condition
// and options skip, where an entry's two folders are, and which received paths stay inside
// their target folder.
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "profiles/transfer_entry_rules.h"

namespace copy_rules {

// The copy conditions and options of an entry's flags.
using transfer_entry::kCopyIfExists;
using transfer_entry::kCopyIfMissing;
using transfer_entry::kOverwriteReadOnly;
using transfer_entry::kSkipIfNewer;
using transfer_entry::kSkipIfSame;

// Times within this many milliseconds count as the same under kSkipIfSame.
constexpr std::uint64_t kSameTimeMilliseconds = 2000;

// Whether the destination file must be looked up before deciding.
bool NeedsDestinationLookup(int flags);

struct FileDecision {
  enum Action { kCopy, kSkip };
  Action action = kCopy;
  // Clear read-only, hidden and system on the destination before copying.
  bool clearAttributes = false;
  // Events of the source/target comparison line pairs to log, in order ("SKIPPED", "COPIED").
  std::vector<const char*> comparisons;
};
// The rules for one file; destination is null when it does not exist (or was not looked up).
FileDecision DecideFile(int flags, const plat::fs::FindData& source, const plat::fs::FindData* destination);

// The two folders of an entry. Send: the local source folder, and the share followed by the
// entry's target folder. Receive: the share followed by the entry's source folder, and the
// local target folder / server name / the entry's source folder (server separators as '/').
struct EntryFolders {
  std::string source;
  std::string destination;
};
EntryFolders BuildEntryFolders(bool send, const std::string& share, const std::string& serverName,
                               const std::string& sourceDir, const std::string& targetDir);

// True when a server's name can be a folder of its own below a receive target: not empty, not
// "." or "..", no separator and no control character.
bool IsSafeFolderName(const std::string& name);
// True when a server-side folder appended below a local folder stays inside it: no component
// is "..".
bool StaysInside(const std::string& relativeFolder);

// folder followed by separator unless it already ends with '\' or '/'.
std::string WithTrailingSeparator(const std::string& folder, char separator);

}  // namespace copy_rules
