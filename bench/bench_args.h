// The options the benchmark programs share: --rows and --sizes take
// comma-separated names (an empty list wants every one), --at one or more
// positions (none: every --step from 0 to 1), --reps the batches per point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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

struct Args {
    double step = 0.02;
    std::vector<double> at;
    int reps = 5;
    std::vector<std::string> rows, sizes, flags;
    std::vector<std::pair<std::string, std::string>> values;  // a program's own options with a value

    bool Has(const char *flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
    int Int(const char *option, int otherwise) const {
        for (const auto &v : values)
            if (v.first == option) return std::atoi(v.second.c_str());
        return otherwise;
    }

    // The positions to time: those given with --at, or 0, step, 2 step ... 1.
    std::vector<double> Positions() const {
        if (!at.empty()) return at;
        const int steps = int(std::lround(1.0 / step));
        std::vector<double> p;
        for (int s = 0; s <= steps; ++s) p.push_back(s == steps ? 1.0 : s * step);
        return p;
    }
};

// Reads the shared options, the value-less `flags` a program takes and its
// own `options` with a value; on an unknown or incomplete option it says
// which on stderr and returns false.
inline bool ParseArgs(int argc, char **argv, const std::vector<std::string> &flags, Args &a,
                      const std::vector<std::string> &options = {}) {
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (std::find(flags.begin(), flags.end(), o) != flags.end()) {
            a.flags.push_back(o);
            continue;
        }
        const bool own = std::find(options.begin(), options.end(), o) != options.end();
        if (!own && o != "--step" && o != "--reps" && o != "--rows" && o != "--sizes" && o != "--at") {
            std::fprintf(stderr, "unknown argument %s\n", o.c_str());
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", o.c_str());
            return false;
        }
        const std::string v = argv[++i];
        if (own) a.values.emplace_back(o, v);
        else if (o == "--step") a.step = std::atof(v.c_str());
        else if (o == "--reps") a.reps = std::atoi(v.c_str());
        else if (o == "--rows") a.rows = Split(v);
        else if (o == "--sizes") a.sizes = Split(v);
        else
            for (const std::string &p : Split(v)) a.at.push_back(std::atof(p.c_str()));
    }
    if (!(a.step > 0) || a.reps < 1) {
        std::fprintf(stderr, "--step must be above 0 and --reps at least 1\n");
        return false;
    }
    return true;
}

}  // namespace bench
