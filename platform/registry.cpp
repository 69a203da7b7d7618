#include "platform/registry.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/registry_store.h"
#include "platform/settings_paths.h"

namespace plat::reg {
namespace {
using detail::Node;
using detail::Value;

// Identity of the file last read: a save replaces the file, so any change shows here.
struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const Stamp&) const = default;
};

struct Hive {
  Node root;
  Stamp stamp;
  bool loaded = false;
  bool damaged = false;  // the file on disk could not be read as a registry
  int openError = 0;     // errno of a file that exists but cannot be opened
};

// One lock for the whole layer: changes are rare and short. A batch holds it from its start to
// its end (its thread takes it again for each of its changes).
std::recursive_mutex g_mutex;
std::map<std::string, Hive> g_hives;  // by file path

std::string HiveFile(Root root) { return RootDir(root) + "/registry.txt"; }
mode_t FileMode(Root root) { return root == Root::CurrentUser ? 0600 : 0644; }

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

// Brings the hive up to date with its file (always re-read when force is set). A missing,
// unreadable or damaged file reads as an empty registry.
void Refresh(Hive& hive, const std::string& file, bool force) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a named pipe never blocks
  struct stat st {};
  const bool missing = fd < 0 && errno == ENOENT;
  hive.openError = fd < 0 && !missing ? errno : 0;
  // A file still missing leaves memory as it is (a batch's changes not saved yet).
  if (missing && !force && hive.loaded && !hive.stamp.exists && !hive.damaged) return;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    hive.root = Node();
    hive.stamp = Stamp();
    hive.loaded = true;
    hive.damaged = fd >= 0;
    return;
  }
  Stamp stamp = StampOf(st);
  if (!force && hive.loaded && stamp == hive.stamp) {
    ::close(fd);
    return;
  }
  std::string text;
  char buf[65536];
  bool readOk = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readOk = false;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  hive.damaged = !readOk || !detail::Parse(text, hive.root);
  if (hive.damaged) hive.root = Node();
  hive.stamp = stamp;
  hive.loaded = true;
}

// A read of the current tree.
template <class F>
LONG Read(Root root, F f) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  std::string file = HiveFile(root);
  Hive& hive = g_hives[file];
  Refresh(hive, file, false);
  return f(hive.root);
}

// The cross-process lock of a root's folder (the folder made when missing); -1 with the error.
int LockRoot(Root root, LONG& rc) {
  std::string dir = RootDir(root);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    rc = static_cast<LONG>(ErrorFromErrno(ec.value()));
    return -1;
  }
  int lockFd = ::open((dir + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FileMode(root));
  if (lockFd < 0) {
    rc = static_cast<LONG>(ErrorFromErrno(errno));
    return -1;
  }
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      rc = static_cast<LONG>(ErrorFromErrno(errno));
      ::close(lockFd);
      return -1;
    }
  }
  rc = ERROR_SUCCESS;
  return lockFd;
}

// Saves a hive to its file; the result code.
LONG Save(Hive& hive, const std::string& file, Root root) {
  // A damaged file is kept aside rather than overwritten.
  if (hive.damaged) ::rename(file.c_str(), (file + ".damaged").c_str());
  if (!plat::detail::AtomicWriteFile(file, detail::Serialize(hive.root), FileMode(root))) {
    hive.loaded = false;  // memory holds a change the file does not: read again next time
    return static_cast<LONG>(GetLastError());
  }
  struct stat st {};
  hive.stamp = ::stat(file.c_str(), &st) == 0 ? StampOf(st) : Stamp();
  hive.damaged = false;
  return ERROR_SUCCESS;
}

// The batch of this thread, if one is open.
struct BatchState {
  Root root = Root::CurrentUser;
  int lockFd = -1;
  LONG rc = ERROR_SUCCESS;  // why the lock could not be taken
  bool changed = false;
};
thread_local BatchState* t_batch = nullptr;

// A change: under the cross-process lock the file is re-read, changed, and saved before the lock
// is released, so changes made by two processes at once both survive. f(root, changed) returns a
// result code and sets changed when there is something to save. Inside a batch of this root the
// lock is already held and the change is saved with the batch.
template <class F>
LONG Change(Root root, F f) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  std::string file = RootDir(root) + "/registry.txt";
  Hive& hive = g_hives[file];
  if (t_batch && t_batch->root == root) {
    if (t_batch->lockFd < 0) return t_batch->rc;
    bool changed = false;
    LONG rc = hive.openError ? static_cast<LONG>(ErrorFromErrno(hive.openError)) : f(hive.root, changed);
    // A change that fails is its caller's to handle (a caller that gives up drops the batch).
    if (rc == ERROR_SUCCESS && changed) t_batch->changed = true;
    return rc;
  }
  LONG rc = ERROR_SUCCESS;
  int lockFd = LockRoot(root, rc);
  if (lockFd < 0) return rc;
  Refresh(hive, file, true);
  bool changed = false;
  // A file that exists but cannot be read is never replaced by one without its contents.
  rc = hive.openError ? static_cast<LONG>(ErrorFromErrno(hive.openError)) : f(hive.root, changed);
  if (rc == ERROR_SUCCESS && changed) rc = Save(hive, file, root);
  ::close(lockFd);  // releases the lock
  return rc;
}

std::string JoinPath(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += '\\';
    out += n;
  }
  return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

std::string RootDir(Root root) {
  if (root == Root::CurrentUser) return SettingsDir() + "/registry";
  const char* env = std::getenv(kMachineRegistryDirEnv);
  std::string dir = (env && *env) ? env : "/etc/varnel/registry";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

LONG Key::Open(Root root, const std::string& path) {
  Close();
  std::vector<std::string> names = detail::SplitPath(path);
  LONG rc = Read(root, [&](Node& top) -> LONG {
    return detail::Resolve(top, names) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (rc != ERROR_SUCCESS) return rc;
  root_ = root;
  path_ = JoinPath(names);
  open_ = true;
  return ERROR_SUCCESS;
}

LONG Key::Create(Root root, const std::string& path) {
  if (Open(root, path) == ERROR_SUCCESS) return ERROR_SUCCESS;
  std::vector<std::string> names = detail::SplitPath(path);
  LONG rc = Change(root, [&](Node& top, bool& changed) -> LONG {
    Node* node = &top;
    for (const std::string& name : names) {
      Node* next = node->Child(name);
      if (!next) {
        next = node->AddChild(name);
        changed = true;
      }
      node = next;
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  root_ = root;
  path_ = JoinPath(names);
  open_ = true;
  return ERROR_SUCCESS;
}

namespace {
// Runs f on the node of an open key; the key may have been deleted by another handle or process.
template <class F>
LONG ReadKey(bool open, Root root, const std::string& path, F f) {
  if (!open) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names = detail::SplitPath(path);
  return Read(root, [&](Node& top) -> LONG {
    Node* node = detail::Resolve(top, names);
    return node ? f(*node) : ERROR_KEY_DELETED;
  });
}

template <class F>
LONG ChangeKey(bool open, Root root, const std::string& path, F f) {
  if (!open) return ERROR_INVALID_HANDLE;
  std::vector<std::string> names = detail::SplitPath(path);
  return Change(root, [&](Node& top, bool& changed) -> LONG {
    Node* node = detail::Resolve(top, names);
    return node ? f(top, *node, changed) : ERROR_KEY_DELETED;
  });
}

LONG SetValue(Node& node, const std::string& name, ValueType type, const std::string& text, DWORD number,
              bool& changed) {
  Value* v = node.FindValue(name);
  if (!v) {
    node.values.push_back(Value{name, type, text, number});
    changed = true;
  } else if (v->type != type || v->text != text || v->number != number) {
    v->type = type;  // the name keeps the case it was created with
    v->text = text;
    v->number = number;
    changed = true;
  }
  return ERROR_SUCCESS;
}
}  // namespace

LONG Key::QueryString(const std::string& name, std::string& out) const {
  return ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    Value* v = node.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (v->type != ValueType::String) return ERROR_UNSUPPORTED_TYPE;
    out = v->text;
    return ERROR_SUCCESS;
  });
}

LONG Key::QueryDword(const std::string& name, DWORD& out) const {
  return ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    Value* v = node.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (v->type != ValueType::Dword) return ERROR_UNSUPPORTED_TYPE;
    out = v->number;
    return ERROR_SUCCESS;
  });
}

LONG Key::QueryType(const std::string& name, ValueType& type, DWORD& size) const {
  return ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    Value* v = node.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    type = v->type;
    size = v->type == ValueType::Dword ? 4 : static_cast<DWORD>(v->text.size() + 1);
    return ERROR_SUCCESS;
  });
}

LONG Key::SetString(const std::string& name, const std::string& value) {
  return ChangeKey(open_, root_, path_, [&](Node&, Node& node, bool& changed) {
    return SetValue(node, name, ValueType::String, value, 0, changed);
  });
}

LONG Key::SetDword(const std::string& name, DWORD value) {
  return ChangeKey(open_, root_, path_, [&](Node&, Node& node, bool& changed) {
    return SetValue(node, name, ValueType::Dword, "", value, changed);
  });
}

LONG Key::DeleteValue(const std::string& name) {
  return ChangeKey(open_, root_, path_, [&](Node&, Node& node, bool& changed) -> LONG {
    changed = node.RemoveValue(name);
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG Key::EnumKey(DWORD index, std::string& name) const {
  return ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    if (index >= node.children.size()) return ERROR_NO_MORE_ITEMS;
    name = node.children[index]->name;
    return ERROR_SUCCESS;
  });
}

LONG Key::EnumValue(DWORD index, std::string& name) const {
  return ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    if (index >= node.values.size()) return ERROR_NO_MORE_ITEMS;
    name = node.values[index].name;
    return ERROR_SUCCESS;
  });
}

std::vector<std::string> Key::SubKeyNames() const {
  std::vector<std::string> names;
  ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    for (const auto& child : node.children) names.push_back(child->name);
    return ERROR_SUCCESS;
  });
  return names;
}

std::vector<std::string> Key::ValueNames() const {
  std::vector<std::string> names;
  ReadKey(open_, root_, path_, [&](Node& node) -> LONG {
    for (const Value& v : node.values) names.push_back(v.name);
    return ERROR_SUCCESS;
  });
  return names;
}

LONG Key::DeleteSubKey(const std::string& name) {
  std::vector<std::string> target = Concat(detail::SplitPath(path_), detail::SplitPath(name));
  return ChangeKey(open_, root_, path_, [&](Node& top, Node&, bool& changed) -> LONG {
    if (target.empty()) return ERROR_ACCESS_DENIED;  // a root is never deleted
    Node* node = detail::Resolve(top, target);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (!node->children.empty()) return ERROR_ACCESS_DENIED;
    std::vector<std::string> parent(target.begin(), target.end() - 1);
    changed = detail::Resolve(top, parent)->RemoveChild(target.back());
    return ERROR_SUCCESS;
  });
}

LONG Key::DeleteTree(const std::string& name) {
  std::vector<std::string> below = detail::SplitPath(name);
  std::vector<std::string> target = Concat(detail::SplitPath(path_), below);
  return ChangeKey(open_, root_, path_, [&](Node& top, Node& node, bool& changed) -> LONG {
    if (below.empty()) {
      changed = !node.children.empty() || !node.values.empty();
      node.children.clear();
      node.values.clear();
      return ERROR_SUCCESS;
    }
    if (!detail::Resolve(top, target)) return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> parent(target.begin(), target.end() - 1);
    changed = detail::Resolve(top, parent)->RemoveChild(target.back());
    return ERROR_SUCCESS;
  });
}

Batch::Batch(Root root) : root_(root) {
  g_mutex.lock();
  if (t_batch) return;  // batches do not nest: the outer one saves
  auto* state = new BatchState;
  state->root = root;
  state->lockFd = LockRoot(root, state->rc);
  if (state->lockFd >= 0) {
    std::string file = RootDir(root) + "/registry.txt";
    Refresh(g_hives[file], file, true);
  }
  t_batch = state;
  owner_ = true;
}

LONG Batch::Commit() {
  if (!owner_ || committed_) return ERROR_SUCCESS;
  committed_ = true;
  BatchState* state = t_batch;
  if (state->lockFd < 0) return state->rc;
  if (!state->changed) return ERROR_SUCCESS;
  std::string file = RootDir(root_) + "/registry.txt";
  state->changed = false;
  return Save(g_hives[file], file, root_);
}

Batch::~Batch() {
  if (owner_) {
    BatchState* state = t_batch;
    // Changes never committed are dropped: the hive is read again from its file.
    if (state->changed) g_hives[RootDir(root_) + "/registry.txt"].loaded = false;
    if (state->lockFd >= 0) ::close(state->lockFd);
    delete state;
    t_batch = nullptr;
  }
  g_mutex.unlock();
}
}  // namespace plat::reg
