// The few operating-system services the host needs; one implementation file
// per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// A dynamic library opened by path. Empty handle means it failed to load.
class Library {
public:
    Library() = default;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library();

    // Opens `path`; on failure returns false and sets `error` to the loader's reason.
    bool Open(const std::string &path, std::string &error);
    void *Symbol(const char *name) const;

private:
    void *handle_ = nullptr;
};

// The folder of the running executable, with a trailing separator.
std::string ExecutableDir();
// File name of the plug-in next to an executable (or in the build tree).
std::string DefaultPluginCandidates(std::string &second);

bool IsTerminal(int fd);
void SetBinaryMode(int fd);
int ProcessId();
// Moves `from` over `to`, replacing `to`. False with errno-style text on failure.
bool RenameOver(const std::string &from, const std::string &to, std::string &error);
bool IsDirectory(const std::string &path);
// For a regular file: true, with the bytes from the current position to its
// end. False for pipes, terminals and devices.
bool BytesLeft(FILE *f, uint64_t &left);
// The absolute form of an existing path, or `path` itself.
std::string Canonical(const std::string &path);

// Takes SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl+C, Ctrl+Break on Windows)
// on a thread of its own: `cleanup` runs there, then the process ends by the
// same signal. POSIX: call before any other thread starts, which then all
// inherit the signals blocked. A file size limit makes writes fail with
// EFBIG instead of ending the process.
void WatchInterrupts(void (*cleanup)(int signal));

// Standard streams found closed at start-up are reopened on the null device
// the wrong way round, so that no file opened later takes their number and
// reading or writing them still fails with EBADF.
void GuardStandardStreams();
bool StandardStreamClosed(int fd);

}  // namespace host
