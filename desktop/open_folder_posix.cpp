#include "open_folder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

bool HasDesktopSession() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

// The opener's full path from PATH, found before forking: between fork and
// exec only async-signal-safe calls may run, and execvp's search is not one.
std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool ReadFully(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool OpenFolderOnDesktop(const std::string& folder) {
    if (!HasDesktopSession()) return false;
    const std::string program = FindProgram("xdg-open");
    if (program.empty()) return false;
    std::vector<char> programArg(program.begin(), program.end());
    programArg.push_back('\0');
    std::vector<char> folderArg(folder.begin(), folder.end());
    folderArg.push_back('\0');
    char* argv[] = {programArg.data(), folderArg.data(), nullptr};

    // The opener may run as long as the browser it starts, so it runs as a
    // grandchild: the child exits at once and is reaped here, and init reaps
    // the opener. The pipe, closed by a successful exec, carries exec's error.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        const pid_t opener = fork();
        if (opener == 0) {
            execve(argv[0], argv, environ);
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (opener < 0) {
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    const bool execFailed = ReadFully(report[0], &error, sizeof error);
    close(report[0]);
    return !execFailed;
}
