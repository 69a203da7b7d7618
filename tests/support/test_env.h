#pragma once
#include <functional>
#include <string>

#include "platform/cp932.h"

namespace testenv {
// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, ODBCINI, ODBCSYSINI and the machine registry
// (VARNEL_MACHINE_REGISTRY_DIR) at a fresh temporary folder of this process, so no test touches
// a real user's settings or /etc. Called by every test main.
void IsolateHome();
// The temporary home made by IsolateHome.
const std::string& HomeDir();
// A fresh empty folder below the temporary home.
std::string MakeTempDir(const std::string& hint = "t");
// Writes bytes to a file (binary, no conversion); reads a whole file as bytes ("" when missing).
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
// Makes a named pipe at path and runs call, which is to refuse the pipe without blocking on it.
// False when call had not returned after a few seconds: the pipe is then fed so that the call
// ends and the test can go on.
bool ReturnsWithoutBlockingOnPipe(const std::string& path, const std::function<void()>& call);
// Code page 932 form of a UTF-8 test text (the text must be representable).
inline std::string Cp932(const std::string& utf8) { return plat::cp932::FromUtf8(utf8).value(); }
}  // namespace testenv
