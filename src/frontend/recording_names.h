#pragma once

#include <string>
#include <string_view>

namespace rays {

// What --record accepts, which depends on the platform and the build: the
// command line asks here, and each platform that reads it defines these (the
// Linux one from its recorder's formats; Windows records nothing).

// True when a recording can be made into a file of this name.
bool recordingNameAccepted(std::string_view path);
// Why a name was not accepted, for the message: what to give instead.
std::string recordingNameAdvice();

}  // namespace rays
