// What standard input is, on real handles: a pipe and a file are key scripts,
// NUL and a Cygwin or MSYS2 terminal's pipe are not; and a script's keys.

#include "windows/standard_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_string_printer.h"
#include "seam/program_end.h"

namespace rays::test {
namespace {

// Closes its handle at the end of the scope. Both null and INVALID_HANDLE_VALUE count as no
// handle, since CreateFileW and CreateNamedPipeW report failure with the latter. A copy would
// close the same handle a second time, so build it in place or return it as a temporary, as
// namedPipe does.
struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
};

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void write(HANDLE handle, const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
}

// Given 0 for its number, GetTempFileNameW picks a free name and also creates the empty file. That
// is why callers can use OPEN_EXISTING at once, and why they must delete the file.
std::wstring temporaryFile() {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"ray", 0, path);
    return path;
}

TEST(StandardInput, APipeIsAKeyScript) {
    Handle read, write;
    ASSERT_TRUE(CreatePipe(&read.value, &write.value, nullptr, 0));
    EXPECT_EQ(classifyStandardInput(read.value), StandardInput::KeyPipe);
}

TEST(StandardInput, AFileIsAKeyScript) {
    const std::wstring path = temporaryFile();
    {
        // Opened with no sharing, so the inner scope has to close it before DeleteFileW can
        // succeed.
        Handle file{CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        EXPECT_EQ(classifyStandardInput(file.value), StandardInput::KeyFile);
    }
    DeleteFileW(path.c_str());
}

// NUL opens with a valid handle, so a check for validity alone would not tell it from a file.
TEST(StandardInput, NulOrNoHandleIsNothingToRead) {
    Handle nul{CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr)};
    ASSERT_NE(nul.value, INVALID_HANDLE_VALUE);
    EXPECT_EQ(classifyStandardInput(nul.value), StandardInput::Nothing);
    EXPECT_EQ(classifyStandardInput(nullptr), StandardInput::Nothing);
    EXPECT_EQ(classifyStandardInput(INVALID_HANDLE_VALUE), StandardInput::Nothing);
}

Handle namedPipe(const wchar_t* name) {
    return Handle{CreateNamedPipeW(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr)};
}

// Both handles are pipes made by the same call, so only the name can make the answers differ.
TEST(StandardInput, ATerminalsPipeIsNoKeyScript) {
    const Handle terminal = namedPipe(L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-from-master");
    ASSERT_NE(terminal.value, INVALID_HANDLE_VALUE);
    EXPECT_EQ(classifyStandardInput(terminal.value), StandardInput::Nothing);
    const Handle other = namedPipe(L"\\\\.\\pipe\\rays-test-keys");
    ASSERT_NE(other.value, INVALID_HANDLE_VALUE);
    EXPECT_EQ(classifyStandardInput(other.value), StandardInput::KeyPipe);
}

// The names start with a backslash and lack the \\.\pipe part. The last case shows that the
// backslash is required, the fifo case that the prefix alone is not enough.
TEST(StandardInput, TerminalPipeNames) {
    const struct {
        const wchar_t* name;
        bool terminal;
    } cases[] = {
        {L"\\msys-1888ae32e00d56aa-pty0-from-master", true},
        {L"\\cygwin-e022582115c10879-pty3-to-master", true},
        {L"\\msys-1888ae32e00d56aa-fifo.1234", false},
        {L"\\rays-keys", false},
        {L"msys-1888ae32e00d56aa-pty0-from-master", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminalPipeName(c.name), c.terminal)
            << std::string(c.name, c.name + wcslen(c.name));
    }
}

// takeKey leaves the loop by throwing ProgramEnd; the vector stands outside the try, so the keys
// taken before are kept. A pipe's writing end must be closed first, or its end never comes.
std::vector<KeyString> takeAll(ScriptKeys& keys, const std::function<void()>& pause) {
    std::vector<KeyString> taken;
    try {
        for (;;) taken.push_back(keys.takeKey([] {}, pause));
    } catch (const ProgramEnd&) {}
    return taken;
}

TEST(ScriptKeys, APipesBytesAreKeysInOrderAndItsEndEndsTheProgram) {
    // Not called write, which would hide the helper function of that name used below.
    Handle read, writer;
    ASSERT_TRUE(CreatePipe(&read.value, &writer.value, nullptr, 0));
    // Split in two because \x takes every hex digit that follows: "\x1ba" would be one escape, not
    // Esc and the letter a.
    write(writer.value,
          "\r\x1b"
          "a");
    int pauses = 0;
    ScriptKeys keys(read.value, StandardInput::KeyPipe);
    EXPECT_EQ(keys.takeKey([] {}, [&] { ++pauses; }), keys::Enter);
    // Bytes still to come: the poll waits for them, looking meanwhile.
    int idles = 0;
    EXPECT_EQ(keys.takeKey([&] { ++idles; }, [&] { ++pauses; }), keys::Esc);
    EXPECT_EQ(keys.takeKey([] {}, [] {}), KeyString::ordinary('a'));
    EXPECT_EQ(pauses, 0);
    bool wrote = false;
    // The pipe is now empty but open, so takeKey has to pause. The pause itself writes the byte,
    // which lets one thread play both sides; wrote keeps further pauses from adding a second b,
    // which takeAll would find below.
    const auto later = keys.takeKey([] {},
                                    [&] {
                                        ++pauses;
                                        if (!wrote) write(writer.value, "b");
                                        wrote = true;
                                    });
    EXPECT_EQ(later, KeyString::ordinary('b'));
    EXPECT_GE(pauses, 1);
    CloseHandle(writer.value);
    // Already closed, so the destructor must not close it again.
    writer.value = nullptr;
    EXPECT_TRUE(takeAll(keys, [] {}).empty());
}

TEST(ScriptKeys, AFilesBytesAreKeysAndItsEndEndsTheProgram) {
    const std::wstring path = temporaryFile();
    {
        // Closed at the end of this block, since the reading below could not open the file while
        // this unshared handle lives.
        Handle file{
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
        write(file.value, "\r\x1b");
    }
    {
        Handle file{CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        ScriptKeys keys(file.value, StandardInput::KeyFile);
        int pauses = 0;
        EXPECT_EQ(takeAll(keys, [&] { ++pauses; }),
                  (std::vector<KeyString>{keys::Enter, keys::Esc}));
        EXPECT_EQ(pauses, 0) << "a file never waits";
    }
    DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace rays::test
