// The plug-in's catalogue as the host sees it: loaded by path, read through
// the three entry points, checked, and searched by name or row number.
#pragma once

#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "host/platform.h"

namespace host {

struct Row {
    int index;
    int32_t flag;
    std::string name;
    TransProc proc;
};

class Catalogue {
public:
    // Loads the plug-in at `path` (empty: the one built beside the host).
    bool Load(const std::string &path, std::string &error);

    const std::string &Path() const { return path_; }
    const std::string &Type() const { return type_; }
    const std::vector<Row> &Rows() const { return rows_; }

    // A row by catalogue name or row number; null with a message listing the
    // valid names and the nearest one otherwise.
    const Row *Find(const std::string &nameOrNumber, std::string &error) const;

private:
    Library library_;
    std::string path_;
    std::string type_;
    std::vector<Row> rows_;
};

// One line for the user about what a transition looks like; empty if unknown.
const char *Describe(const std::string &name);

// Case-insensitive Levenshtein distance.
int EditDistance(const std::string &a, const std::string &b);

}  // namespace host
