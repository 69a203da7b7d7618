#pragma once
// Replacing a file on a share so that its name always holds the old file or the new one.
// libsmbclient renames onto an existing name by removing the file there and renaming again: a cut
// between the two leaves no file under the name. So a rename never goes onto an existing name: the
// old file first steps aside into a folder of its own beside it, "~vto<8 hexadecimal digits>.tmp",
// under its own name (a rename to a free name); the new file takes the name, now free; then the
// old file and its folder go. When the new file cannot take the name, the old file goes back.
// Whatever cuts the sequence, the folder tells the name its file had: SettleAside puts the file
// back where its name is free, and removes it where the name holds a file again.
#include <libsmbclient.h>

#include <string>
#include <string_view>

#include "platform/share_path.h"

namespace plat::agent {

// The name of a folder an old file steps aside into: "~vto", eight hexadecimal digits, ".tmp".
// Never data: a listing leaves it out.
bool IsAsideFolderName(std::string_view name);

// The aside folder of a copy whose temporary file is named tempName ("~vt<8 digits>.tmp"): the same
// digits after "~vto"; empty for any other name.
std::string AsideFolderOf(std::string_view tempName);

// Moves the file at from over the existing file at to, the old one stepping aside first. 0 or the
// errno of the failure, the old file back under its name; nameFree: to held no file (then nothing
// was moved, and the caller renames onto the free name).
int ReplaceSteppingAside(SMBCCTX* ctx, const smb::SharePath& from, const smb::SharePath& to, bool& nameFree);

// What a cut sequence left in the aside folder at aside: each file goes back to its name in the
// folder above when that name is free, or is removed when a file holds the name again; then the
// folder goes. True when a file went back.
bool SettleAside(SMBCCTX* ctx, const smb::SharePath& aside);

}  // namespace plat::agent
