// Another program run from an argument vector, never through a shell, so no argument is ever
// read as shell syntax. Its standard input is a pipe we feed; its output and errors go to a log file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
public:
    // Whether this platform can start programs at all (a web page cannot).
    static bool available();
    // The full path of `name` found on PATH the way the exec family searches it; empty when absent.
    static std::string findProgram(const std::string& name);

    // Starts argv[0] (searched on PATH when it has no '/') with argv, in a process group of its own
    // (a terminal's Ctrl-C does not reach it). Standard output and error are appended to `logPath`. Raises prcore::Exception when the program or the log cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::string& logPath);
    // Closes the input and waits for the program to end.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes every byte to the program's input; false once the program no longer reads (it ended).
    bool write(const void* data, size_t size);
    // Signals the end of the input.
    void closeInput();
    // Closes the input, waits for the end and returns the exit status (128 + n after signal n).
    int wait();

private:
    // The platform's own handles (a process id and a file descriptor, or two Windows handles); -1: none.
    std::intptr_t pid_ = -1;
    std::intptr_t input_ = -1;
    int status_ = -1;
};

}  // namespace platform
