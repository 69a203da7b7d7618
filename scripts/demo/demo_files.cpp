// Writes the files of a demo run into a folder: a few source files, a server list (passwords
// protected for the current user), a transfer profile that sends the source folder to every
// server, a general profile and the console task file that names them.
//
//   varnel-demo-files [--target=\folder] FOLDER ACCOUNT NAME=\\server\share [NAME=\\server\share ...]
//
// The files go to the folder given by --target on each share (default \demo).
// The account's password is read from the first line of standard input, so it never shows in a
// process list. Prints the task file's path.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/private_profile.h"
#include "profiles/server_list_io.h"
#include "profiles/transfer_profile_io.h"

namespace fs = std::filesystem;

namespace {
int Fail(const std::string& what) {
  std::fprintf(stderr, "varnel-demo-files: %s\n", what.c_str());
  return 1;
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A path as the console's files hold it (code page 932).
std::string Cp932(const fs::path& path) { return plat::cp932::FromUtf8(path.string()).value_or(std::string()); }

std::string Quoted(const fs::path& path) { return "\"" + Cp932(path) + "\""; }
}  // namespace

int main(int argc, char** argv) {
  std::string target = "\\demo";
  if (argc > 1 && std::string(argv[1]).rfind("--target=", 0) == 0) {
    target = std::string(argv[1]).substr(9);
    ++argv;
    --argc;
  }
  if (argc < 4) return Fail("usage: varnel-demo-files FOLDER ACCOUNT NAME=\\\\server\\share...");
  const fs::path folder = fs::absolute(argv[1]);
  const std::string account = argv[2];
  std::string password;
  std::getline(std::cin, password);

  std::vector<server_list::ServerRecord> servers;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return Fail("a server is written NAME=\\\\server\\share: " + arg);
    servers.push_back({arg.substr(0, eq), arg.substr(eq + 1), account, password, {}});
  }

  const fs::path source = folder / "source";
  const fs::path profiles = folder / "profiles";
  const fs::path logs = folder / "logs";
  fs::create_directories(profiles);
  fs::create_directories(logs);
  WriteText(source / "readme.txt", "Varnel demo: this folder was sent to every server of the demo.\r\n");
  WriteText(source / "docs" / "guide.txt", "A file in a subfolder; subfolders are sent too.\r\n");

  const fs::path serverList = profiles / "servers.txt";
  if (!server_list::WriteFile(Cp932(serverList), servers)) return Fail("cannot write " + serverList.string());
  ::chmod(serverList.c_str(), 0600);

  plat::IniFile transfer;
  transfer_profile::WriteDirection(transfer, transfer_profile::kSend);
  transfer_profile::WriteEntries(transfer, {{Cp932(source), target, "*.*", 1, 1}});
  transfer_profile::WriteGeneric(transfer, {0, 2, 0});
  transfer_profile::WriteLog(transfer, {Cp932(logs), 1, 1, 1, 1, 1});
  const fs::path transferProfile = profiles / "transfer.ini";
  if (!transfer.Save(Cp932(transferProfile))) return Fail("cannot write " + transferProfile.string());

  plat::IniFile general;
  general.Set("Directories", "Demo", "\\demo");
  const fs::path generalProfile = profiles / "general.ini";
  if (!general.Save(Cp932(generalProfile))) return Fail("cannot write " + generalProfile.string());

  plat::IniFile task;
  task.Set("Console", "ServerProfile", Quoted(serverList));
  task.Set("Console", "GeneralProfile", Quoted(generalProfile));
  task.Set("Console", "DestributeProfile", Quoted(transferProfile));
  const fs::path taskFile = folder / "demo.vrj";
  if (!task.Save(Cp932(taskFile))) return Fail("cannot write " + taskFile.string());
  std::cout << taskFile.string() << "\n";
  return 0;
}
