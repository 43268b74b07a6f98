// "vordad user add|remove NAME --users FILE": keeps the users file.
#pragma once

namespace vordad {

// argv[1] is "user". The exit status.
int RunUserCommand(int argc, char** argv);

}  // namespace vordad
