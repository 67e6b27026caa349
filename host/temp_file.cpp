#include "host/temp_file.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "host/platform.h"

namespace host {

namespace {

// Temporary files to remove if the process is interrupted. The signal is
// taken on a thread of its own (see WatchInterrupts), which removes them
// under the same lock that guards every rename, so none is missed and a
// group of renames is never cut in half.
struct Registry {
    std::mutex lock;
    std::unordered_set<const std::string *> live;
};

Registry &Live() {
    static Registry *r = new Registry;  // never destroyed: the watcher may run during exit
    return *r;
}

void Untrack(const std::string &path) {
    std::lock_guard<std::mutex> hold(Live().lock);
    Live().live.erase(&path);
}

void RemoveAllLive(int) {
    Registry &r = Live();
    r.lock.lock();  // held until the process ends: no rename starts after this
    for (const std::string *p : r.live) std::remove(p->c_str());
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
    // Created and listed under one lock, so an interrupt sees it either way.
    std::lock_guard<std::mutex> hold(Live().lock);
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + finalPath + ": " + std::strerror(errno);
        return false;
    }
    live_ = true;
    Live().live.insert(&temp_);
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
    std::lock_guard<std::mutex> hold(Live().lock);
    return RenameLocked(error);
}

bool TempFile::RenameLocked(std::string &error) {
    std::string why;
    if (!RenameOver(temp_, final_, why)) {
        error = "cannot write " + final_ + ": " + why;
        return false;
    }
    live_ = false;
    Live().live.erase(&temp_);
    return true;
}

bool CommitAll(const std::vector<std::unique_ptr<TempFile>> &files, std::string &error) {
    for (auto &f : files)
        if (!f->Close(error)) return false;
    // One lock over every rename: an interrupt waits, and finds the group
    // complete; a failed rename takes back those done before it.
    std::lock_guard<std::mutex> hold(Live().lock);
    for (size_t k = 0; k < files.size(); ++k) {
        if (files[k]->RenameLocked(error)) continue;
        for (size_t j = 0; j < k; ++j) std::remove(files[j]->FinalPath().c_str());
        return false;
    }
    return true;
}

void InstallInterruptCleanup() { WatchInterrupts(RemoveAllLive); }

}  // namespace host
