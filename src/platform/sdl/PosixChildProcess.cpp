// Other programs on Linux: posix_spawn with a pipe for the input, never through a shell.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/Exception.h"

extern char** environ;

namespace platform {

bool ChildProcess::available() { return true; }

std::string ChildProcess::findProgram(const std::string& name) {
    auto runnable = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = directories.find(':', start);
        std::string directory = directories.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry means the current directory, as the exec family reads it.
        std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
        if (runnable(candidate)) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logPath) {
    const std::string what = "Cannot start '" + (argv.empty() ? std::string() : argv[0]) + "': ";
    if (argv.empty()) PRCORE_THROW(what + "no program named");
    const std::string program = findProgram(argv[0]);
    if (program.empty()) PRCORE_THROW(what + "not found on PATH");

    // Writing to a program that has ended must come back as an error, not kill the show: the pipe's
    // broken-pipe signal is ignored here and set back to its default in the child.
    std::signal(SIGPIPE, SIG_IGN);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) PRCORE_THROW(what + std::strerror(errno));
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) {
        const int error = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        PRCORE_THROW("Cannot write the log file '" + logPath + "': " + std::strerror(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own: the terminal's Ctrl-C (sent to the whole foreground group) then
    // reaches only us, and we decide when the program's input ends; an encoder killed beside us
    // would take the whole video with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> arguments;
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[0]);
    ::close(log);
    if (result != 0) {
        ::close(pipeEnds[1]);
        pid_ = -1;
        PRCORE_THROW(what + std::strerror(result));
    }
    pid_ = pid;
    input_ = pipeEnds[1];
}

ChildProcess::~ChildProcess() { wait(); }

bool ChildProcess::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (input_ < 0) return false;
        ssize_t written = ::write(static_cast<int>(input_), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(static_cast<int>(input_));
    input_ = -1;
}

int ChildProcess::wait() {
    closeInput();
    if (pid_ < 0) return status_;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    } while (done < 0 && errno == EINTR);
    pid_ = -1;
    if (done < 0)
        status_ = 127;
    else if (WIFEXITED(status))
        status_ = WEXITSTATUS(status);
    else
        status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
    return status_;
}

}  // namespace platform
