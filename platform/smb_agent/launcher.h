#pragma once
// The agent's launcher: one process per console that has libsmbclient loaded and set up once,
// and forks one child per share connection (platform/smb_agent_client.cpp asks for them).
//
// The console sends, on the launcher's control socket (a sequenced-packet socket on standard
// input), one byte with its end of a new connection's socket pair attached; the launcher forks
// a child that serves that socket as its standard input and output, and answers with the
// child's process id (a 32-bit integer, negative errno on failure) and a pidfd of the child
// attached, with which the console signals and watches exactly that child. The credentials
// never pass through the launcher: they come over the connection's own socket.
//
// A child dies with the launcher (PR_SET_PDEATHSIG), and the launcher ends when the console
// closes the control socket or dies: its children get a short grace to end by themselves (a
// copy removes its temporary file) and are killed after it.
namespace plat::agent {

// Serves the control socket until the console is gone; serve runs in each child on its
// connection and gives the child's exit status. The launcher's exit status.
int RunLauncher(int control, int (*serve)());

}  // namespace plat::agent
