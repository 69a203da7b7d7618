#include "platform/smb_agent/step_aside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/fs_backend.h"
#include "platform/in_use_wait.h"

namespace plat::agent {
namespace {

std::string Url(const smb::SharePath& p) {
  std::string url;
  return smb::BuildUrl(p, url) ? url : std::string();
}

int Errno() { return errno != 0 ? errno : EIO; }

int Rename(SMBCCTX* ctx, const std::string& from, const std::string& to) {
  errno = 0;
  return smbc_getFunctionRename(ctx)(ctx, from.c_str(), ctx, to.c_str()) == 0 ? 0 : Errno();
}

int MakeFolder(SMBCCTX* ctx, const std::string& url) {
  errno = 0;
  return smbc_getFunctionMkdir(ctx)(ctx, url.c_str(), 0777) == 0 ? 0 : Errno();
}

void RemoveFolder(SMBCCTX* ctx, const std::string& url) {
  errno = 0;
  smbc_getFunctionRmdir(ctx)(ctx, url.c_str());
}

// 0 when a file or folder is there, else the errno of the lookup (ENOENT: the name is free).
int Look(SMBCCTX* ctx, const std::string& url, struct stat& st) {
  errno = 0;
  return smbc_getFunctionStat(ctx)(ctx, url.c_str(), &st) == 0 ? 0 : Errno();
}

// Removes the old file until a lookup finds it gone: another client may hold it open for a moment,
// and the server then only marks it for removal (detail::RemoveUntilGone, 2 s at most).
void RemoveOld(SMBCCTX* ctx, const std::string& url) {
  fs::detail::WaitClock clock;
  clock.limit = std::chrono::milliseconds(2000);
  fs::detail::RemoveUntilGone(
      [&] {
        errno = 0;
        return smbc_getFunctionUnlink(ctx)(ctx, url.c_str()) == 0 ? 0 : Errno();
      },
      [&] {
        struct stat st;
        return Look(ctx, url, st) == ENOENT;
      },
      clock);
}

// Makes the aside folder for the file named fromName: its own name, or a random one when that is
// taken by what an earlier cut left (settled first) or by another copy.
bool MakeAsideFolder(SMBCCTX* ctx, const std::string& fromName, smb::SharePath& aside, int& err) {
  std::string name = AsideFolderOf(fromName);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (name.empty()) name = "~vto" + fs::detail::RandomHex(8) + ".tmp";
    aside.parts.back() = name;
    const std::string url = Url(aside);
    if (url.empty()) {
      err = EINVAL;
      return false;
    }
    err = MakeFolder(ctx, url);
    if (err == 0) return true;
    if (err != EEXIST) return false;
    if (attempt == 0) {
      SettleAside(ctx, aside);
      continue;
    }
    name.clear();
  }
  return false;
}

}  // namespace

// Both are copy temporary names (fs::IsCopyTemporaryName): the folder's with the "o" before its
// eight digits, the copy's file without it.
bool IsAsideFolderName(std::string_view name) { return name.size() == 16 && fs::IsCopyTemporaryName(name); }

std::string AsideFolderOf(std::string_view tempName) {
  if (tempName.size() != 15 || tempName.substr(0, 3) != "~vt" || !fs::IsCopyTemporaryName(tempName)) return {};
  return "~vto" + std::string(tempName.substr(3, 8)) + ".tmp";
}

int ReplaceSteppingAside(SMBCCTX* ctx, const smb::SharePath& from, const smb::SharePath& to, bool& nameFree) {
  nameFree = false;
  if (to.parts.empty() || from.parts.empty()) return EINVAL;
  const std::string fromUrl = Url(from), toUrl = Url(to);
  if (fromUrl.empty() || toUrl.empty()) return EINVAL;
  smb::SharePath folder = to;
  int err = 0;
  if (!MakeAsideFolder(ctx, from.parts.back(), folder, err)) return err;
  const std::string folderUrl = Url(folder);
  smb::SharePath aside = folder;
  aside.parts.push_back(to.parts.back());
  const std::string asideUrl = Url(aside);
  // The old file steps aside: a rename to a free name, which the client never makes a removal.
  err = asideUrl.empty() ? EINVAL : Rename(ctx, toUrl, asideUrl);
  if (err != 0) {
    RemoveFolder(ctx, folderUrl);
    nameFree = err == ENOENT;  // another copy took the old file away meanwhile
    return nameFree ? 0 : err;
  }
  const int moveErr = Rename(ctx, fromUrl, toUrl);
  if (moveErr == 0) {
    RemoveOld(ctx, asideUrl);
    RemoveFolder(ctx, folderUrl);
    return 0;
  }
  // The old file goes back, unless the name holds a file again (another copy's new one): then it
  // is no longer needed. A name another client is still replacing is waited for.
  SettleAside(ctx, folder);
  return moveErr;
}

bool SettleAside(SMBCCTX* ctx, const smb::SharePath& aside) {
  if (aside.parts.empty()) return false;
  const std::string folderUrl = Url(aside);
  if (folderUrl.empty()) return false;
  errno = 0;
  SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, folderUrl.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (const struct smbc_dirent* e = smbc_getFunctionReaddir(ctx)(ctx, dir)) {
    const std::string name = e->name;
    if (name == "." || name == ".." || e->smbc_type != SMBC_FILE) continue;
    if (auto cp = cp932::FromUtf8(name)) names.push_back(*cp);
  }
  smbc_getFunctionClosedir(ctx)(ctx, dir);
  bool back = false;
  for (const std::string& name : names) {
    smb::SharePath inside = aside;
    inside.parts.push_back(name);
    smb::SharePath home = aside;
    home.parts.back() = name;
    const std::string insideUrl = Url(inside), homeUrl = Url(home);
    if (insideUrl.empty() || homeUrl.empty()) continue;
    // Other copies of the same name may take and free it meanwhile: what the name holds is asked
    // again until the file went back or went (2 s at most).
    for (int waited = 0; waited < 2000;) {
      struct stat st;
      const int look = Look(ctx, homeUrl, st);
      if (look == ENOENT) {
        const int err = Rename(ctx, insideUrl, homeUrl);
        if (err == 0) back = true;
        if (err != EEXIST) break;
        // A file took the name first (the client could not remove it): asked again.
        usleep(5 * 1000);
        waited += 5;
        continue;
      }
      if (look == 0) {
        if (!S_ISDIR(st.st_mode)) RemoveOld(ctx, insideUrl);
        break;
      }
      if (look != EINVAL && look != EBUSY) break;  // the server does not say: left for later
      usleep(50 * 1000);
      waited += 50;
    }
  }
  RemoveFolder(ctx, folderUrl);
  return back;
}

}  // namespace plat::agent
