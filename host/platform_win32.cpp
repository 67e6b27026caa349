/*
 * Provides the host's system services through the Win32 API and the C runtime. The plug-in is
 * loaded by path and released with its Library object. Failures of loading and renaming are turned
 * into the system's own message text. Interrupts reach a handler that runs the registered cleanup
 * and then lets the signal take its default course, while closed standard streams are filled with
 * the null device and remembered in a table.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "host/platform.h"

namespace host {

namespace {

// The system allocates the message, so it is copied and then released with LocalFree. Ignoring
// inserts is needed because no arguments are passed for placeholders. A code without a message
// becomes "error 123".
std::string LastErrorText(DWORD code) {
    char *text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s;
}

}  // namespace

Library::~Library() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool Library::Open(const std::string &path, std::string &error) {
    // Refuse the loader's own search: the plug-in is named by path.
    const bool hasFolder = path.find_first_of("/\\:") != std::string::npos;
    // A drive colon also counts as a folder, so "C:fx.dll" stays as it is, while "fx.dll" becomes
    // ".\fx.dll".
    const std::string name = hasFolder ? path : ".\\" + path;
    handle_ = LoadLibraryA(name.c_str());
    if (!handle_) {
        error = LastErrorText(GetLastError());
        return false;
    }
    return true;
}

void *Library::Symbol(const char *name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string ExecutableDir() {
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A result that fills the buffer means the path was cut short, so the current folder is used
    // instead.
    if (n == 0 || n >= sizeof buf) return ".\\";
    std::string path(buf, n);
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? ".\\" : path.substr(0, slash + 1);
}

// Returns the folder of the executable first and the build tree second, the reverse of the POSIX
// order.
std::string DefaultPluginCandidates(std::string &second) {
    const std::string dir = ExecutableDir();
    second = dir + "..\\src\\erasefx.dll";
    return dir + "erasefx.dll";
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

// In text mode the runtime writes each newline byte as two bytes, which would corrupt picture
// data.
void SetBinaryMode(int fd) { _setmode(fd, _O_BINARY); }

int ProcessId() { return int(GetCurrentProcessId()); }

bool RenameOver(const std::string &from, const std::string &to, std::string &error) {
    // Without the replace flag the move fails when the target exists.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = LastErrorText(GetLastError());
    return false;
}

bool BytesLeft(FILE *f, uint64_t &left) {
    struct _stati64 st;
    if (_fstati64(_fileno(f), &st) != 0 || !(st.st_mode & _S_IFREG)) return false;
    const __int64 at = _ftelli64(f);
    left = at >= 0 && at < st.st_size ? uint64_t(st.st_size - at) : 0;
    return true;
}

bool IsDirectory(const std::string &path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    // The failure value has every bit set, so without the first test a missing path would pass for
    // a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Canonical(const std::string &path) {
    char buf[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    // When the buffer is too small the call returns the size it needs, which the upper bound
    // rejects.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

namespace {
void (*g_cleanup)(int) = nullptr;
bool g_closed[3];

// The C runtime calls this on a thread of its own for Ctrl+C and Ctrl+Break.
extern "C" void OnInterrupt(int sig) {
    if (g_cleanup) g_cleanup(sig);
    // Restoring the default action before raising keeps the signal from coming back to this
    // handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
}  // namespace

void WatchInterrupts(void (*cleanup)(int)) {
    // Set before the handlers are installed, so an early interrupt already finds its cleanup.
    g_cleanup = cleanup;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGBREAK, OnInterrupt);
}

void GuardStandardStreams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (_get_osfhandle(fd) != -1) continue;
        g_closed[fd] = true;
        // The lowest free descriptor is handed out, and lower ones are already filled, so this
        // lands on fd.
        const int got = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (got != fd && got >= 0) _close(got);
    }
}

bool StandardStreamClosed(int fd) { return fd >= 0 && fd < 3 && g_closed[fd]; }

}  // namespace host
