// Other programs on Windows: CreateProcess with a command line quoted word by word, so that the
// program reads back exactly the argument vector given (no shell is involved).
#include <windows.h>

#include <cstdlib>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/win32/Win32Error.h"

namespace platform {

namespace {

// One argument as the C runtime's parser reads it back: quoted when it has a blank, a tab or a
// quote (or is empty); backslashes doubled only where they precede a quote.
void appendQuoted(std::string& line, const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t valueOf(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::string quoteCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty()) line += ' ';
        appendQuoted(line, argument);
    }
    return line;
}

}  // namespace

bool ChildProcess::available() { return true; }

std::string ChildProcess::findProgram(const std::string& name) {
    if (name.empty()) return {};
    char found[MAX_PATH];
    char* part = nullptr;
    // PATH as CreateProcess would search it, with the program's usual extension added.
    const DWORD length = SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, &part);
    if (length == 0 || length >= MAX_PATH) return {};
    const DWORD attributes = GetFileAttributesA(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return found;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logPath) {
    const std::string what = "Cannot start '" + (argv.empty() ? std::string() : argv[0]) + "': ";
    if (argv.empty()) PRCORE_THROW(what + "no program named");
    const std::string program = findProgram(argv[0]);
    if (program.empty()) PRCORE_THROW(what + "not found on PATH");

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE log = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        PRCORE_THROW("Cannot write the log file '" + logPath + "': " + windowsErrorText(GetLastError()));
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        const DWORD error = GetLastError();
        CloseHandle(log);
        PRCORE_THROW(what + windowsErrorText(error));
    }
    // Only the child's end is inherited; ours must not keep its input open in the child.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION process{};
    std::string line = quoteCommandLine(argv);
    // A process group of its own: a console's Ctrl-C or Ctrl-Break then reaches only us, and we
    // decide when the program's input ends; an encoder stopped beside us would lose the whole video.
    const BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    CloseHandle(readEnd);
    CloseHandle(log);
    if (!started) {
        CloseHandle(writeEnd);
        PRCORE_THROW(what + windowsErrorText(error));
    }
    CloseHandle(process.hThread);
    pid_ = valueOf(process.hProcess);
    input_ = valueOf(writeEnd);
}

ChildProcess::~ChildProcess() { wait(); }

bool ChildProcess::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (input_ < 0) return false;
        DWORD written = 0;
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!WriteFile(handleOf(input_), bytes, chunk, &written, nullptr)) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ >= 0) CloseHandle(handleOf(input_));
    input_ = -1;
}

int ChildProcess::wait() {
    closeInput();
    if (pid_ < 0) return status_;
    HANDLE process = handleOf(pid_);
    DWORD code = 127;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) code = 127;
    CloseHandle(process);
    pid_ = -1;
    status_ = static_cast<int>(code);
    return status_;
}

}  // namespace platform
