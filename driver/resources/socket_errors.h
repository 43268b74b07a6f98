// The texts of the socket error numbers (the Windows Sockets numbering that
// users and the trace see), and the mapping of POSIX errors onto them.
#pragma once

namespace vordo {

// The text of a socket error number, which begins with the number in
// brackets; 0 reads as 10000; "" for numbers without a text.
const char* SocketErrorText(int number);

// A POSIX errno value as a socket error number (10000 + the BSD errno for
// most; EPIPE, a peer that has gone, reads as a reset).
int SocketErrorFromErrno(int error);
// A getaddrinfo result (EAI_*) as a resolver error number 11001 to 11004,
// or the socket error of errno for EAI_SYSTEM.
int SocketErrorFromResolver(int gaiError, int error);

}  // namespace vordo
