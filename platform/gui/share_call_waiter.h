#pragma once
namespace plat::gui {
// Makes the calling (user-interface) thread's whole-file share reads and writes run on a thread
// of their own while its windows keep being drawn, with input held off and a busy cursor.
void InstallShareCallWaiter();
}  // namespace plat::gui
