/*
 * Holds the rules of a transfer entry's dialog without a window. It maps the copy-condition flags
 * to a radio button and back, checks the entered folders and pattern, splits a picked file path
 * and picks list names, a note and the browse buttons by direction. Each function works on its
 * arguments alone and shares no state with the others.
 */
#include "profiles/transfer_entry_rules.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/path_text.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace transfer_entry {

// The flags are tested in order, so with several condition bits set kCopyAlways wins over
// kCopyIfExists, which wins over kCopyIfMissing; with none set the result is 0, which matches no
// radio.
int ConditionRadioFor(int flags) {
  if (flags & kCopyAlways) return IDC_COPY_ALWAYS;
  if (flags & kCopyIfExists) return IDC_COPY_IF_EXISTS;
  if (flags & kCopyIfMissing) return IDC_COPY_IF_MISSING;
  return 0;
}

// An unknown radio id sets no condition bit, and the three option flags are added on top in every
// case.
int ComposeFlags(int conditionRadio, bool skipIfNewer, bool skipIfSame, bool overwriteReadOnly) {
  int flags = 0;
  switch (conditionRadio) {
    case IDC_COPY_ALWAYS: flags = kCopyAlways; break;
    case IDC_COPY_IF_EXISTS: flags = kCopyIfExists; break;
    case IDC_COPY_IF_MISSING: flags = kCopyIfMissing; break;
    default: break;
  }
  if (skipIfNewer) flags |= kSkipIfNewer;
  if (skipIfSame) flags |= kSkipIfSame;
  if (overwriteReadOnly) flags |= kOverwriteReadOnly;
  return flags;
}

bool OptionsEnabled(int conditionRadio) { return conditionRadio != IDC_COPY_IF_MISSING; }

bool IsAllFilesPattern(const std::string& pattern) { return plat::cp932::EqualsNoCase(pattern, "*.*"); }

// Refusals come in a fixed order, empty fields first and then '|' characters, and each one names
// the field to blame; with allFiles the pattern is never checked.
std::optional<Refusal> Validate(const std::string& source, const std::string& target, const std::string& pattern,
                                bool allFiles) {
  if (source.empty()) return Refusal{75, IDC_ITEM_NAME};
  if (target.empty()) return Refusal{76, IDC_ITEM_VALUE};
  if (!allFiles && pattern.empty()) return Refusal{108, IDC_PATTERN};
  // '|' separates the fields of the stored entry: a folder or pattern holding one would be read
  // back as other fields.
  auto hasBar = [](const std::string& s) { return plat::cp932::Find(s, '|', 0) != std::string_view::npos; };
  if (hasBar(source)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_NAME};
  if (hasBar(target)) return Refusal{IDS_BAD_CHARACTERS, IDC_ITEM_VALUE};
  if (!allFiles && hasBar(pattern)) return Refusal{IDS_BAD_CHARACTERS, IDC_PATTERN};
  return std::nullopt;
}

std::pair<std::string, std::string> SplitPickedFile(const std::string& path) {
  std::size_t slash = plat::cp932::ReverseFind(path, '/');
  std::size_t back = plat::cp932::ReverseFind(path, '\\');
  std::size_t cut = slash == std::string::npos ? back : back == std::string::npos ? slash : std::max(slash, back);
  if (cut == std::string::npos) return {"", path};
  std::string folder = path.substr(0, cut);
  if (folder.size() <= 2) folder += path[cut];
  return {folder, path.substr(cut + 1)};
}

const char* SourceListName(int direction) {
  return direction == transfer_profile::kReceive ? "ServerDir" : "LocalDir";
}
const char* TargetListName(int direction) {
  return direction == transfer_profile::kReceive ? "LocalDir" : "ServerDir";
}

unsigned DirectionNoteId(int direction) { return direction == transfer_profile::kReceive ? 104 : 105; }

// Sending shows the first and third buttons, receiving only the second.
BrowseButtons VisibleBrowseButtons(int direction) {
  bool send = direction != transfer_profile::kReceive;
  return {send, !send, send};
}

std::string JoinServerFolder(const std::string& share, const std::string& folder) {
  if (folder.empty() || plat::path::IsSeparator(folder[0]) || plat::path::EndsWithSeparator(share)) return share + folder;
  return share + "\\" + folder;
}

}  // namespace transfer_entry
