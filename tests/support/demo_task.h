#pragma once
// A demo folder for the launcher tests (varnel-demo-files): a console task file, its profiles
// and source files, sending to a target folder of its own on the given servers
// ("NAME=\\server\share"), with the test Samba servers' account.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace sambatest {

struct Demo {
  std::string folder;
  std::string targetDir;  // on every server
  std::string task() const { return folder + "/demo.vrj"; }
  std::string transfer() const { return folder + "/profiles/transfer.ini"; }
  std::string servers() const { return folder + "/profiles/servers.txt"; }
  std::string logs() const { return folder + "/logs"; }
  // A server's log as written (code page 932).
  std::string log(const char* server) const { return testenv::ReadFileBytes(logs() + "/" + server + ".log"); }
};

// prefix names the temporary folder and, made unique, the target folder.
inline Demo MakeDemo(const std::string& prefix, const std::vector<std::string>& servers) {
  static int runs = 0;
  Demo d;
  d.targetDir = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  d.folder = testenv::MakeTempDir(prefix);
  std::vector<std::string> args = {testenv::Bin("varnel-demo-files"), "--target=\\" + d.targetDir, d.folder, kUser};
  args.insert(args.end(), servers.begin(), servers.end());
  EXPECT_EQ(testenv::RunProgram(args, testenv::ProgramIo::Input(std::string(kPassword) + "\n")), 0);
  return d;
}

}  // namespace sambatest
