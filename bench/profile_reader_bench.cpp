// Reading times of large profile files: an INI file's section names and one section's key names
// at growing sizes, and a transfer profile's File1..FileN entries. Each size should take about
// the time of the previous one times the growth (4x).
//
//   profile_reader_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/private_profile.h"
#include "profiles/transfer_profile_io.h"

namespace fs = std::filesystem;

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <class F>
double Timed(F f) {
  auto t = std::chrono::steady_clock::now();
  f();
  return Seconds(t);
}
}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("profile_reader_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "big.ini").string();
  std::printf("%8s %14s %14s %16s\n", "count", "sections (s)", "keys (s)", "File entries (s)");
  for (int n : {2000, 8000, 32000}) {
    {
      std::ofstream f(file, std::ios::binary);
      for (int i = 0; i < n; ++i) f << "[Section" << i << "]\r\nKey=1\r\n";
      f << "[TransFiles]\r\n";
      for (int i = 1; i <= n; ++i) f << "File" << i << "=\"C:\\src" << i << "|\\\\srv\\share|*.*|1|0|\"\r\n";
    }
    std::size_t sections = 0, keys = 0, entries = 0;
    const double tSections = Timed([&] { sections = plat::GetPrivateProfileSectionNames(file).size(); });
    const double tKeys = Timed([&] { keys = plat::GetPrivateProfileKeyNames("TransFiles", file).size(); });
    const double tEntries = Timed([&] {
      plat::IniFile ini;
      ini.Load(file);
      transfer_profile::ReadEntries(ini, [&](const transfer_profile::EntryFields&) { ++entries; });
    });
    std::printf("%8d %14.3f %14.3f %16.3f\n", n, tSections, tKeys, tEntries);
    if (sections != static_cast<std::size_t>(n) + 1 || keys != static_cast<std::size_t>(n) ||
        entries != static_cast<std::size_t>(n)) {
      std::fprintf(stderr, "wrong counts: %zu sections, %zu keys, %zu entries\n", sections, keys, entries);
      return 1;
    }
  }
  fs::remove_all(dir);
  return 0;
}
