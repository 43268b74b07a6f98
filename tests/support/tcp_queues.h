// What the kernel still holds of the loopback connections to a port: for
// tests that must know a server has read what its clients sent before they
// look at what that cost it.
#pragma once

namespace vtest {

// Waits (at most seconds) until no byte sent to port on 127.0.0.1 waits in
// the kernel: every client end has sent all it was given, and every server
// end has handed all it received to the server.
bool WaitForBytesRead(int port, int seconds = 20);

}  // namespace vtest
