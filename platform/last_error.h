#pragma once
// Thread-local last error carrying Windows error codes (in place of GetLastError/SetLastError).
#include "platform/win_types.h"

namespace plat {
DWORD GetLastError();
void SetLastError(DWORD code);
// Maps a POSIX errno value to the Windows error code the layer reports (ENOENT -> 2, EACCES -> 5, ...).
DWORD ErrorFromErrno(int err);
// Sets the last error from errno and returns FALSE: `return FailWithErrno();` in a BOOL function.
BOOL FailWithErrno();
// Sets the last error to code and returns FALSE.
BOOL Fail(DWORD code);
}  // namespace plat
