// Where rendered frames go. Every file is written under a temporary name in
// its own folder and renamed into place only when complete; a failed or
// interrupted render leaves nothing behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/picture.h"

namespace host {

enum class OutputKind { kY4m, kPng, kVideo, kUnsupported };

// By the name's extension (case-insensitive); "-" is Y4M on stdout.
OutputKind KindOf(const std::string &path);
std::string Extension(const std::string &path);  // lower case, without the dot
const char *SupportedExtensions();

struct OutputSettings {
    std::string path;
    int width = 0;
    int height = 0;
    Layout layout = Layout::k420;  // of the pictures handed to Write
    int fpsNum = 25;
    int fpsDen = 1;
    bool single = false;  // one picture (PNG: no frame number in the name)
    bool hd = true;       // matrix of the pictures: BT.709, else BT.601
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const Picture &pic, std::string &error) = 0;
    // Flushes, closes and renames into place.
    virtual bool Finish(std::string &error) = 0;
};

std::unique_ptr<Sink> OpenSink(const OutputSettings &settings, std::string &error);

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
    const std::string &TempPath() const { return temp_; }
    const std::string &FinalPath() const { return final_; }
    // Closes (checking for write errors) and renames into place.
    bool Commit(std::string &error);

private:
    std::string final_, temp_;
    FILE *file_ = nullptr;
    bool live_ = false;
};

// Removes every live temporary file if the process is interrupted.
void InstallInterruptCleanup();

// "Y4M" writer used by the Y4M sink and by tests.
void WriteY4mHeader(FILE *f, int width, int height, Layout layout, int fpsNum, int fpsDen);
bool WriteY4mFrame(FILE *f, const Picture &pic);

}  // namespace host
