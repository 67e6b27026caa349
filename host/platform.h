// The few operating-system services the host needs; one implementation file
// per platform.
#pragma once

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
// The absolute form of an existing path, or `path` itself.
std::string Canonical(const std::string &path);

}  // namespace host
