#pragma once
// Runs a program from an argument list (no shell) and waits for it: what the tests start
// (the console, the demo-file maker, xdotool, import) goes through here.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testenv {

struct ProgramIo {
  std::string input;              // its standard input, which then ends
  std::string* output = nullptr;  // its standard output, read to the end
  std::string outFile;            // or its standard output into this file (created or emptied)

  static ProgramIo Input(std::string text) {
    ProgramIo io;
    io.input = std::move(text);
    return io;
  }
  static ProgramIo Output(std::string* text) {
    ProgramIo io;
    io.output = text;
    return io;
  }
  ProgramIo& ToFile(std::string path) {
    outFile = std::move(path);
    return *this;
  }
};

// A program of the build, beside the tests.
inline std::string Bin(const char* name) { return std::string(VARNEL_BIN_DIR) + "/" + name; }

// The launcher on a console task with its options: under a display of its own when the test has
// none, ended when it hangs.
inline std::vector<std::string> LauncherArgs(const std::string& task, const std::vector<std::string>& options) {
  std::vector<std::string> args;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') args = {"xvfb-run", "-a"};
  args.insert(args.end(), {"timeout", "-k", "5", "180", Bin("ostrel2"), "-p", task});
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// The program's exit code; -1 when it could not be started or did not exit.
inline int RunProgram(std::vector<std::string> args, const ProgramIo& io = {}) {
  int in[2];
  int out[2] = {-1, -1};
  if (pipe(in) != 0) return -1;
  if (io.output && pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  if (io.output) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  } else if (!io.outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, io.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (io.output) close(out[1]);
  if (rc == 0 && !io.input.empty()) (void)!write(in[1], io.input.data(), io.input.size());
  close(in[1]);
  if (io.output) {
    std::string text;
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    *io.output = text;
  }
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testenv
