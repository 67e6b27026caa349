// Files written under a temporary name in their own folder and renamed into
// place only when complete; a failed or interrupted render leaves nothing
// behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A file being written under a temporary name next to its final one.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();

    // Creates the temporary file; the message names `finalPath`.
    bool Create(const std::string &finalPath, std::string &error);
    FILE *File() const { return file_; }
    // Closes the handle but keeps the name, for writers that open it themselves.
    void CloseHandle();
    // Closes the handle, checking for write errors; the file stays temporary
    // until Commit.
    bool Close(std::string &error);
    const std::string &TempPath() const { return temp_; }
    const std::string &FinalPath() const { return final_; }
    // Closes (checking for write errors) and renames into place.
    bool Commit(std::string &error);

private:
    friend bool CommitAll(const std::vector<std::unique_ptr<TempFile>> &files, std::string &error);
    bool RenameLocked(std::string &error);

    std::string final_, temp_;
    FILE *file_ = nullptr;
    bool live_ = false;
};

// Closes and renames every file of a group; an interrupt during the renames
// waits for them, so the group is complete or absent.
bool CommitAll(const std::vector<std::unique_ptr<TempFile>> &files, std::string &error);

// Removes every live temporary file when the process is interrupted (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT; Ctrl+C and Ctrl+Break on Windows). Call first
// thing in main, before any thread starts.
void InstallInterruptCleanup();

}  // namespace host
