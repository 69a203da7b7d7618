// Reading times of large profile files: an INI file's section names and one section's key names
// at growing sizes, and a transfer profile's File1..FileN entries; then saving times of a
// transfer profile with that many entries and of a general profile with that many directories,
// as a new file and over itself. Each size should take about the time of the previous one times
// the growth.
//
//   profile_reader_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/private_profile.h"
#include "profiles/common_dir_item.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/transfer_file_item.h"
#include "profiles/transfer_profile_io.h"

namespace fs = std::filesystem;

namespace {
// Wall time on the steady clock from since until now, in fractional seconds.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs f once and returns how long it took; anything f produces leaves through references its
// lambda captures.
template <class F>
double Timed(F f) {
  auto t = std::chrono::steady_clock::now();
  f();
  return Seconds(t);
}
}  // namespace

int main() {
  // The folder name carries the process id, so two runs at once use separate files. The early
  // error returns leave the folder in place; only a run that passes every check removes it.
  const fs::path dir = fs::temp_directory_path() / ("profile_reader_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "big.ini").string();
  std::printf("%8s %14s %14s %16s\n", "count", "sections (s)", "keys (s)", "File entries (s)");
  for (int n : {2000, 8000, 32000}) {
    {
      // n sections with one key each, then a TransFiles section with File1..FileN, each a quoted
      // value of pipe-separated fields, all with CRLF line ends. The file is rewritten for every
      // size.
      std::ofstream f(file, std::ios::binary);
      for (int i = 0; i < n; ++i) f << "[Section" << i << "]\r\nKey=1\r\n";
      f << "[TransFiles]\r\n";
      for (int i = 1; i <= n; ++i) f << "File" << i << "=\"C:\\src" << i << "|\\\\srv\\share|*.*|1|0|\"\r\n";
    }
    std::size_t sections = 0, keys = 0, entries = 0;
    // Each read is timed on its own against the same file, so each pays its own parse.
    const double tSections = Timed([&] { sections = plat::GetPrivateProfileSectionNames(file).size(); });
    const double tKeys = Timed([&] { keys = plat::GetPrivateProfileKeyNames("TransFiles", file).size(); });
    // This time includes loading the whole file into an IniFile, not only walking its entries.
    const double tEntries = Timed([&] {
      plat::IniFile ini;
      ini.Load(file);
      transfer_profile::ReadEntries(ini, [&](const transfer_profile::EntryFields&) { ++entries; });
    });
    std::printf("%8d %14.3f %14.3f %16.3f\n", n, tSections, tKeys, tEntries);
    // Expected counts: n sections plus TransFiles (2001 for n = 2000), n keys in TransFiles, and n
    // entries. Any mismatch ends the run with status 1.
    if (sections != static_cast<std::size_t>(n) + 1 || keys != static_cast<std::size_t>(n) ||
        entries != static_cast<std::size_t>(n)) {
      std::fprintf(stderr, "wrong counts: %zu sections, %zu keys, %zu entries\n", sections, keys, entries);
      return 1;
    }
  }

  std::printf("\n%8s %16s %16s %18s %18s\n", "count", "transfer new (s)", "transfer over (s)", "directories new (s)",
              "directories over (s)");
  for (int n : {2000, 32000}) {
    // Both profiles are filled in one loop, n transfer entries and n directory items each.
    CConfigDest dest{CProfileContext::None()};
    CConfigGeneral general{CProfileContext::None()};
    for (int i = 1; i <= n; ++i) {
      auto* entry = new CTransferFileItem();
      entry->SetName("/data/src" + std::to_string(i));
      entry->SetValue("\\apps\\" + std::to_string(i));
      entry->SetFilePattern("*.*");
      dest.AddItem(entry);
      auto* folder = new CCommonDirItem();
      folder->SetName("DIR" + std::to_string(i));
      folder->SetValue("D:\\Share\\" + std::to_string(i));
      general.AddItem(folder);
    }
    const std::string transfer = (dir / ("transfer" + std::to_string(n) + ".ini")).string();
    const std::string directories = (dir / ("general" + std::to_string(n) + ".ini")).string();
    bool saved = true;
    // The write comes before && saved, so every save still runs and is timed after an earlier one
    // failed. The second write of each file goes over the file the first made.
    const double tNew = Timed([&] { saved = dest.WriteProfile(transfer) && saved; });
    const double tOver = Timed([&] { saved = dest.WriteProfile(transfer) && saved; });
    const double tDirsNew = Timed([&] { saved = general.WriteProfile(directories) && saved; });
    const double tDirsOver = Timed([&] { saved = general.WriteProfile(directories) && saved; });
    std::printf("%8d %16.3f %16.3f %18.3f %18.3f\n", n, tNew, tOver, tDirsNew, tDirsOver);
    // Both files are read back: transfer entries through ReadEntries, directories as key names of
    // the Directories section. Each count must equal n.
    std::size_t entries = 0;
    plat::IniFile ini;
    ini.Load(transfer);
    transfer_profile::ReadEntries(ini, [&](const transfer_profile::EntryFields&) { ++entries; });
    if (!saved || entries != static_cast<std::size_t>(n) ||
        plat::GetPrivateProfileKeyNames("Directories", directories).size() != static_cast<std::size_t>(n)) {
      std::fprintf(stderr, "save failed or lost entries: %zu of %d read back\n", entries, n);
      return 1;
    }
  }
  fs::remove_all(dir);
  return 0;
}
