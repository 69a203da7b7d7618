#pragma once
// A logind "block" inhibitor for shutdown, held while a run is going. Taken over the system bus
// (org.freedesktop.login1.Manager.Inhibit); logind keeps the block while the returned file
// descriptor is open. Without a system bus or logind nothing is held, quietly.
#include <string>

namespace plat {

class ShutdownInhibitor {
 public:
  ShutdownInhibitor() = default;
  ~ShutdownInhibitor() { Release(); }
  ShutdownInhibitor(const ShutdownInhibitor&) = delete;
  ShutdownInhibitor& operator=(const ShutdownInhibitor&) = delete;

  // Takes the block unless one is held already; who and why are UTF-8 texts that logind shows.
  // False when logind cannot be reached or refuses (nothing is held then).
  bool Acquire(const std::string& who, const std::string& why);
  // Lets the block go; nothing when none is held.
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace plat
