#pragma once
// The rules of the transfer-entry dialog, free of windows: flag composition, validation order,
// which controls a direction shows, which recent list feeds which combo, and how a server-side
// folder joins a share.
#include "resources/resource_ids.h"
#include <optional>
#include <string>
#include <utility>

namespace transfer_entry {

// Copy conditions and options of an entry's flags.
enum : int {
  kCopyAlways = 1,
  kCopyIfExists = 2,
  kCopyIfMissing = 4,
  kSkipIfNewer = 0x100,
  kSkipIfSame = 0x200,
  kOverwriteReadOnly = 0x400,
};

// The condition radio (IDC_COPY_*) that a stored flags value checks; 0 when none.
int ConditionRadioFor(int flags);
// flags from the checked condition radio (0 for none) and the three option boxes, checked
// whether enabled or not.
int ComposeFlags(int conditionRadio, bool skipIfNewer, bool skipIfSame, bool overwriteReadOnly);
// The option boxes are usable unless the condition "copy when missing" is chosen.
bool OptionsEnabled(int conditionRadio);

// "*.*" in any case stands for all files.
bool IsAllFilesPattern(const std::string& pattern);

struct Refusal {
  unsigned stringId;  // message
  int controlId;      // field that gets the focus
  bool operator==(const Refusal&) const = default;
};
// First failed check of OK, in order: source, target, pattern (only when a pattern is chosen),
// then a '|' in any of them.
std::optional<Refusal> Validate(const std::string& source, const std::string& target, const std::string& pattern,
                                bool allFiles);

// A file picked for the pattern: {its folder, its name}. The folder is the path up to the last
// separator, with a separator added when two characters or fewer remain ("/" for "/x.txt").
std::pair<std::string, std::string> SplitPickedFile(const std::string& path);

// Which recent list ("ServerDir" / "LocalDir") belongs to a side, by direction.
const char* SourceListName(int direction);
const char* TargetListName(int direction);
// The direction note (string id) and which browse buttons a direction shows.
unsigned DirectionNoteId(int direction);
struct BrowseButtons {
  bool source;  // 1107
  bool target;  // 1109
  bool file;    // 1116
};
BrowseButtons VisibleBrowseButtons(int direction);

// A server-side folder below a share: the folder follows the share directly when it begins
// with a separator (as stored profiles write it); otherwise a backslash is put between, so a
// folder typed without one still lands inside the share. An empty folder gives the share.
std::string JoinServerFolder(const std::string& share, const std::string& folder);

}  // namespace transfer_entry
