#include "host/temp_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/platform.h"

namespace host {

namespace {

// Temporary files to remove if the process is interrupted; the strings are
// owned by live TempFile objects.
constexpr int kMaxTracked = 4096;
std::atomic<const char *> g_tracked[kMaxTracked];

void Track(const std::string &path) {
    for (auto &slot : g_tracked) {
        const char *expected = nullptr;
        if (slot.compare_exchange_strong(expected, path.c_str())) return;
    }
}

void Untrack(const std::string &path) {
    for (auto &slot : g_tracked) {
        const char *expected = path.c_str();
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

extern "C" void OnInterrupt(int sig) {
    for (auto &slot : g_tracked) {
        const char *p = slot.load();
        if (p) std::remove(p);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TempFile::~TempFile() {
    if (file_) std::fclose(file_);
    if (live_) {
        std::remove(temp_.c_str());
        Untrack(temp_);
    }
}

bool TempFile::Create(const std::string &finalPath, std::string &error) {
    final_ = finalPath;
    const std::string folder = FolderOf(finalPath);
    const std::string base = finalPath.substr(folder.size());
    temp_ = folder + "." + base + "." + std::to_string(ProcessId()) + ".part";
    if (!folder.empty() && !IsDirectory(folder)) {
        error = "cannot write " + finalPath + ": folder " + folder + " does not exist";
        return false;
    }
    if (IsDirectory(finalPath)) {
        error = "cannot write " + finalPath + ": it is a folder";
        return false;
    }
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + finalPath + ": " + std::strerror(errno);
        return false;
    }
    live_ = true;
    Track(temp_);
    return true;
}

void TempFile::CloseHandle() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool TempFile::Close(std::string &error) {
    if (!file_) return true;
    const bool bad = std::ferror(file_) != 0;
    const bool closeFailed = std::fclose(file_) != 0;
    file_ = nullptr;
    if (!bad && !closeFailed) return true;
    error = "cannot write " + final_ + ": " + std::strerror(errno);
    return false;
}

bool TempFile::Commit(std::string &error) {
    if (!Close(error)) return false;
    std::string why;
    if (!RenameOver(temp_, final_, why)) {
        error = "cannot write " + final_ + ": " + why;
        return false;
    }
    live_ = false;
    Untrack(temp_);
    return true;
}

void InstallInterruptCleanup() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

}  // namespace host
