// Database run figures: inventory files of 40 keys each in 1,000 server folders; the builder's
// whole run (search, read, table file, statistics, registration) against a plain read of the
// same files (cat to /dev/null, warm cache), and the peak memory of a run at two input sizes.
//
//   db_bench [files...]      (default: 1000 10000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_builder.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/odbc_installer.h"
#include "tests/support/builder_end_observer.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One size in a child process, so that its peak memory is its own.
int RunSize(int files) {
  const std::string root = testenv::MakeTempDir("dbbench");
  const std::string in = root + "/in";
  bench::MakeInventory(in, files);

  // The raw read, cache warmed by a first pass.
  const std::string cat = "find '" + in + "' -name catalog.ini -print0 | xargs -0 cat > /dev/null";
  if (std::system(cat.c_str()) != 0) return 1;
  auto start = std::chrono::steady_clock::now();
  if (std::system(cat.c_str()) != 0) return 1;
  const double raw = Seconds(start);

  CConfigDB db{CProfileContext::None()};
  for (int k = 0; k < bench::kInventoryKeys; ++k) {
    auto* item = new CCatalogItem();
    item->SetKeyName("Key" + std::to_string(k));
    db.AddItem(item);
  }
  db.SetInputDir(in);
  db.SetInputFile("catalog.ini");
  db.ConfigPage().SetCreateDatabase(true);
  db.SetOutputDir(root + "/out");
  db.SetTableName("catalog.tab");
  db.ConfigPage().SetDSN("BenchInventory");
  plat::gui::QueueUiDispatcher dispatcher;
  CDBBuilder builder;
  bool ended = false;
  testenv::BuilderEndObserver observer([&] { dispatcher.Post([&] { ended = true; }); });
  builder.SetProfile(&db);
  start = std::chrono::steady_clock::now();
  builder.StartCreation(&observer);
  dispatcher.RunUntil([&] { return ended; });
  const bool built = builder.IsDone();
  const double build = Seconds(start);
  const bool registered = built && db.BuildCatalog();
  const double total = Seconds(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%6d files: builder %.3f s (registration %.3f s), raw read %.3f s, ratio %.2f, peak RSS %ld KiB%s\n",
              files, total, total - build, raw, raw > 0 ? total / raw : 0.0, usage.ru_maxrss,
              registered ? "" : "  [run or registration FAILED]");
  std::fflush(stdout);
  fs::remove_all(root);
  return registered ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  testenv::IsolateHome();
  std::ofstream(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini")
      << "[" << plat::odbc::kTextDriverName << "]\nDriver=" << VARNEL_SQLITE3_ODBC_DRIVER
      << "\nSetup=" << VARNEL_ODBC_SETUP_LIB << "\n";
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};
  int rc = 0;
  for (int files : sizes) {
    const pid_t pid = fork();
    if (pid == 0) _exit(RunSize(files));
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
  }
  std::printf("target: builder within 3x of the raw read; peak RSS independent of the number of files\n");
  return rc;
}
