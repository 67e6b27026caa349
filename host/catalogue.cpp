/*
 * Loads the transition plug-in, checks what it reports and answers lookups in its rows. Load opens
 * the library, resolves three entry points, compares the type and count with the values built into
 * the host, and then copies each row into rows_. Find searches those rows, so it needs a
 * successful Load first; for a key it cannot match, it uses EditDistance to suggest a name. The
 * row names are copies, but the procedure pointers still lead into the plug-in.
 */
#include "host/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "transition_list.h"

namespace host {

namespace {

constexpr const char *kExpectedType = "erase type";
// The count comes from the host's own compiled-in table, the one Describe searches, so a plug-in
// with a different number of rows is refused.
constexpr int32_t kExpectedCount = efx::kTransitionCount;

using GetTypeFn = const char *(*)(void);
using GetCountFn = int32_t (*)(void);
using GetInfoFn = const TransInfo *(ERASEFX_CALL *)(int32_t);

std::string Lower(const std::string &s) {
    std::string r = s;
    // tolower is undefined for negative values other than EOF, which a signed char holds for bytes
    // above 127; hence the cast.
    for (char &c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ParseRowNumber(const std::string &s, int &value) {
    // Six digits keep the value at 999999 or less, so the sum below cannot overflow an int.
    if (s.empty() || s.size() > 6) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool Catalogue::Load(const std::string &path, std::string &error) {
    path_ = path;
    std::string loadError;
    if (path_.empty()) {
        std::string second;
        path_ = DefaultPluginCandidates(second);
        // Two default places are tried. If both fail, path_ and loadError still describe the first
        // one, and that is what the message reports.
        if (!library_.Open(path_, loadError)) {
            std::string secondError;
            if (library_.Open(second, secondError)) {
                path_ = second;
                loadError.clear();
            }
        }
    } else {
        library_.Open(path_, loadError);
    }
    // Failure is judged by the message and not by what Open returns, which is why success with the
    // second candidate has to clear loadError.
    if (!loadError.empty()) {
        error = "cannot load plug-in " + path_ + ": " + loadError;
        return false;
    }
    path_ = Canonical(path_);
    auto getType = reinterpret_cast<GetTypeFn>(library_.Symbol("GetTransType"));
    auto getCount = reinterpret_cast<GetCountFn>(library_.Symbol("GetTransCount"));
    auto getInfo = reinterpret_cast<GetInfoFn>(library_.Symbol("GetTransInfo"));
    if (!getType || !getCount || !getInfo) {
        error = "plug-in " + path_ + " lacks " +
                (!getType ? "GetTransType" : !getCount ? "GetTransCount" : "GetTransInfo");
        return false;
    }
    const char *type = getType();
    // The length limit stops the read after 256 bytes if the plug-in's string has no terminator.
    type_ = type ? std::string(type, strnlen(type, 256)) : "(null)";
    if (type_ != kExpectedType) {
        error = "plug-in " + path_ + " reports type \"" + type_ + "\", expected \"" + kExpectedType + "\"";
        return false;
    }
    const int32_t count = getCount();
    if (count != kExpectedCount) {
        error = "plug-in " + path_ + " reports " + std::to_string(count) + " transitions, expected " +
                std::to_string(kExpectedCount);
        return false;
    }
    rows_.clear();
    for (int32_t i = 0; i < count; ++i) {
        const TransInfo *info = getInfo(i);
        const std::string where = "plug-in " + path_ + " row " + std::to_string(i);
        if (!info) {
            error = where + " is missing";
            return false;
        }
        const size_t len = strnlen(info->name, sizeof info->name);
        // strnlen returns the full array size when it finds no NUL, so that value means an
        // unterminated name and 0 an empty one.
        if (len == 0 || len == sizeof info->name) {
            error = where + " has no NUL-terminated name";
            return false;
        }
        if (!info->proc || (info->flag != 0 && info->flag != 1)) {
            error = where + " (" + std::string(info->name, len) + ") has " +
                    (!info->proc ? "no procedure" : "flag " + std::to_string(info->flag));
            return false;
        }
        rows_.push_back({int(i), info->flag, std::string(info->name, len), info->proc});
    }
    return true;
}

// Tries the exact name, then the row number, then the name without regard to case. A key made only
// of digits never gets past the number step: it gives a row or a range error. The returned pointer
// refers into rows_, so another Load invalidates it.
const Row *Catalogue::Find(const std::string &key, std::string &error) const {
    for (const Row &r : rows_)
        if (r.name == key) return &r;
    std::string names;
    for (const Row &r : rows_) names += (names.empty() ? "" : ", ") + r.name;
    int number = 0;
    if (ParseRowNumber(key, number)) {
        if (number < int(rows_.size())) return &rows_[size_t(number)];
        error = "no transition row " + key + " (rows 0 to " + std::to_string(rows_.size() - 1) + "); valid names: " + names;
        return nullptr;
    }
    for (const Row &r : rows_)
        if (Lower(r.name) == Lower(key)) return &r;
    const Row *nearest = nullptr;
    int best = 1 << 30;
    for (const Row &r : rows_) {
        const int d = EditDistance(key, r.name);
        // The strict comparison keeps the earliest row when several are equally near.
        if (d < best) best = d, nearest = &r;
    }
    error = "unknown transition \"" + key + "\"";
    if (nearest) error += " (did you mean " + nearest->name + "?)";
    error += "; valid names: " + names;
    return nullptr;
}

const char *Describe(const std::string &name) {
    for (const efx::TransitionFacts &t : efx::kTransitions)
        if (name == t.name) return t.description;
    return "";
}

// Keeps two rows of the distance table: prev[j] is the cost of turning the first i - 1 characters
// of x into the first j of y, and cur is the row for i. For "wip" and "wipe" the result is 1, one
// insertion.
int EditDistance(const std::string &a, const std::string &b) {
    const std::string x = Lower(a), y = Lower(b);
    std::vector<int> prev(y.size() + 1), cur(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) prev[j] = int(j);
    for (size_t i = 1; i <= x.size(); ++i) {
        cur[0] = int(i);
        for (size_t j = 1; j <= y.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        // After the swap the finished row is in prev, which is why the result is read from there,
        // also when x is empty and the loop never runs.
        std::swap(prev, cur);
    }
    return prev[y.size()];
}

}  // namespace host
