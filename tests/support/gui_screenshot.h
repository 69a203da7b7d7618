#pragma once
// Lets the windows paint, then saves the virtual display to the build folder for a person to look at.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>

namespace testenv {
inline void SaveScreenshot(const std::string& fileName) {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  const std::string file = std::string(VARNEL_BIN_DIR) + "/../" + fileName;
  if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
    std::fprintf(stderr, "screenshot %s not saved\n", file.c_str());
}
}  // namespace testenv
