/*
 * Provides the host's system services through POSIX calls and the /proc file system. The plug-in
 * is loaded by path, and its symbols stay usable while the Library object lives. Interrupts are
 * blocked in the calling thread and collected by one waiting thread, which cleans up before it
 * ends the process. Closed standard streams are filled with the null device and remembered in a
 * shared table, so the guard has to run before the table is asked.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/platform.h"

namespace host {

Library::~Library() {
    if (handle_) dlclose(handle_);
}

bool Library::Open(const std::string &path, std::string &error) {
    // A bare name would make the loader search the system's folders.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves undefined functions here, so a plug-in lacking one fails at load and not
    // in the middle of a render.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        error = why ? why : "unknown loader error";
        // dlerror repeats the path; keep only the reason after it.
        const std::string prefix = name + ": ";
        if (error.compare(0, prefix.size(), prefix) == 0) error = error.substr(prefix.size());
        return false;
    }
    return true;
}

void *Library::Symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::string ExecutableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string DefaultPluginCandidates(std::string &second) {
    const std::string dir = ExecutableDir();
    second = dir + "liberasefx.so";       // installed side by side
    return dir + "../src/liberasefx.so";  // the build tree
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

void SetBinaryMode(int) {}

int ProcessId() { return int(getpid()); }

bool RenameOver(const std::string &from, const std::string &to, std::string &error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool BytesLeft(FILE *f, uint64_t &left) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const off_t at = ftello(f);
    // A position past the end counts as nothing left; at byte 40 of 100 the answer is 60.
    left = at >= 0 && at < st.st_size ? uint64_t(st.st_size - at) : 0;
    return true;
}

bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string &path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

namespace {
bool g_closed[3];
}  // namespace

void WatchInterrupts(void (*cleanup)(int)) {
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    // sigwait needs the signals blocked, and the new thread inherits this mask. Unblocked, a
    // signal could end the process before the cleanup ran.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The thread is detached and outlives this call, so it captures the set and the callback by
    // value.
    std::thread([set, cleanup] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        cleanup(sig);
        // A quit render leaves no core file behind either.
        if (sig == SIGQUIT) {
            const rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
        }
        // Default action first, then unblock, then raise: the parent process sees a death by that
        // signal.
        std::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);
        // Reached only if raise did not end the process; SIGINT, number 2, gives exit status 130.
        _exit(128 + sig);
    }).detach();
}

void GuardStandardStreams() {
    // Going upwards keeps the lower numbers occupied, so open returns exactly the number being
    // filled.
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        g_closed[fd] = true;
        // The lowest free number is this one.
        const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (got != fd && got >= 0) close(got);
    }
}

// False for numbers outside 0 to 2, and for every stream until GuardStandardStreams has run.
bool StandardStreamClosed(int fd) { return fd >= 0 && fd < 3 && g_closed[fd]; }

}  // namespace host
