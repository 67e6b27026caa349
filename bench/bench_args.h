// The option lists the benchmark programs share: --rows and --sizes take
// comma-separated names, and an empty list wants every one.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> Split(const std::string &s) {
    std::vector<std::string> v;
    size_t a = 0;
    while (a <= s.size()) {
        const size_t b = s.find(',', a);
        v.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return v;
}

inline bool Wanted(const std::vector<std::string> &list, const char *name) {
    return list.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace bench
