/*
 * Accepts a recording path only when its format is recognised and also built into this program.
 */
#include "frontend/recording_names.h"

#include "record/recording_file.h"

namespace rays {

bool recordingNameAccepted(std::string_view path) {
    const auto format = recordingFormatOf(path);
    return format && recordingFormatBuilt(*format);
}

std::string recordingNameAdvice() { return "give a file ending in " + recordingEndings(); }

}  // namespace rays
