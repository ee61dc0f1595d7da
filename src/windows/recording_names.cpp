#include "frontend/recording_names.h"

namespace rays {

// The recorder writes through POSIX files and threads of the Linux build; the
// Windows one has none.
bool recordingNameAccepted(std::string_view) { return false; }

std::string recordingNameAdvice() { return "recording is not available on Windows"; }

}  // namespace rays
