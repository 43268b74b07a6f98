// "vordad cert --cert FILE --key FILE [--host NAME]... [--days N] [--force]":
// a self-signed certificate and its key for trying TLS.
#pragma once

namespace vordad {

// argv[1] is "cert". The exit status.
int RunCertCommand(int argc, char** argv);

}  // namespace vordad
