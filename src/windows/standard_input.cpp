/*
 * Sorts a standard input handle by its file type and hands out the bytes of a file or pipe one key
 * at a time. ScriptKeys reads again only once next_ has caught up with end_, and throws ProgramEnd
 * when no more bytes can come.
 */
#include "windows/standard_input.h"

#include <vector>

#include "seam/program_end.h"

namespace rays {

bool terminalPipeName(std::wstring_view name) {
    // \msys-HEX-ptyN-from-master, \cygwin-HEX-ptyN-to-master, ...
    const bool msys = name.starts_with(L"\\msys-");
    const bool cygwin = name.starts_with(L"\\cygwin-");
    // The prefix alone is not enough: \msys-1-other lacks -pty, so its pipe stays a key script.
    return (msys || cygwin) && name.find(L"-pty") != std::wstring_view::npos;
}

namespace {
bool terminalPipe(HANDLE pipe) {
    // The struct ends in a one-character array and the name runs on into the extra room; a name
    // too long for it fails the call, and the pipe counts as a key script.
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!GetFileInformationByHandleEx(pipe, FileNameInfo, info, static_cast<DWORD>(buffer.size())))
        return false;
    // FileNameLength counts bytes: 58 of them make a view of 29 characters.
    return terminalPipeName(
        std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
}
}  // namespace

StandardInput classifyStandardInput(HANDLE input) {
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return StandardInput::Nothing;
    switch (GetFileType(input)) {
        case FILE_TYPE_DISK: return StandardInput::KeyFile;
        case FILE_TYPE_PIPE:
            return terminalPipe(input) ? StandardInput::Nothing : StandardInput::KeyPipe;
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            return GetConsoleMode(input, &mode) ? StandardInput::Console : StandardInput::Nothing;
        }
        default: return StandardInput::Nothing;
    }
}

KeyString ScriptKeys::takeKey(const std::function<void()>& idle,
                              const std::function<void()>& pause) {
    while (next_ == end_) {
        idle();
        if (pipe_) {
            // A read of a pipe waits until bytes come; only peeking does not.
            DWORD available = 0;
            if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr))
                throw ProgramEnd{};  // the writer has closed it: the input is exhausted
            if (available == 0) {
                pause();
                continue;
            }
        }
        DWORD got = 0;
        // At the end of a file the read succeeds with zero bytes, so got is checked too.
        if (!ReadFile(input_, buffer_, sizeof buffer_, &got, nullptr) || got == 0)
            throw ProgramEnd{};
        next_ = 0;
        end_ = got;
    }
    return KeyString::ordinary(buffer_[next_++]);
}

}  // namespace rays
