// The robustness sweep: every catalogue row over a table of geometries and
// progress values, in and out of the host contract. Each call is checked for
// what must hold whatever the input:
//   - nothing outside the planes of `out` is written (guard bands intact);
//   - `from` and `to` are unchanged, guard bands included;
//   - the host data and `duration` of the progress record are unchanged, the
//     written-back position is finite (shaping rows) or untouched (the others);
//   - an empty frame (width or height <= 0) leaves `out` unchanged;
// and, where the out-of-contract picture is simple, that it is the one the
// policy names: duration <= 0, NaN or infinite draws as (1, 1), a NaN
// position as position 0, a position outside 0 ... duration as the nearer
// end. Written without a test framework so that the Windows host can run it
// against the DLL too.
#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "erasefx/erasefx.h"
#include "support/frames.h"
#include "transition_list.h"

#if defined(__SANITIZE_ADDRESS__)
#define ERASEFX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ERASEFX_ASAN 1
#endif
#endif
#ifndef ERASEFX_ASAN
#define ERASEFX_ASAN 0
#endif
#if ERASEFX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace efx::sweep {

using test::Layout;
using test::SplitMix;
using test::TestFrame;

struct Geo {
    int32_t w, h, extra;
};

// One progress record; when `equiv` is set the picture (and written-back
// position) must equal the render at (ed, ep).
struct ProgressCase {
    double d, p;
    bool equiv;
    double ed, ep;
};

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kDenorm = std::numeric_limits<double>::denorm_min();
inline constexpr double kTiny = 1e-300;

inline ProgressCase Plain(double d, double p) { return {d, p, false, 0, 0}; }
inline ProgressCase As(double d, double p, double ed, double ep) { return {d, p, true, ed, ep}; }

// Positions and durations of interest: the ends, tiny and denormal values,
// a hair either side of the duration, huge, infinite and NaN values.
inline std::vector<ProgressCase> FullProgressCases() {
    const double below1 = std::nextafter(1.0, 0.0), above1 = std::nextafter(1.0, 2.0);
    const double below3 = std::nextafter(3.0, 0.0), above3 = std::nextafter(3.0, 4.0);
    return {
        // Inside the contract.
        Plain(1, 0), Plain(1, kTiny), Plain(1, kDenorm), Plain(1, 0.5), Plain(1, below1), Plain(1, 1),
        Plain(3, 1.5), Plain(3, below3), Plain(kDenorm, kDenorm), Plain(kDenorm, 0), Plain(kTiny, kTiny / 2),
        Plain(1e300, 5e299), Plain(1e300, 1e300), Plain(1e300, kDenorm), Plain(7.25, 0.1),
        // Position outside 0 ... duration: the nearer end.
        As(1, above1, 1, 1), As(1, -1, 1, 0), As(1, -kDenorm, 1, 0), As(1, 1e300, 1, 1), As(1, -1e300, 1, 0),
        As(1, kInf, 1, 1), As(1, -kInf, 1, 0), As(3, above3, 3, 3), As(3, 7, 3, 3), As(3, -2, 3, 0),
        As(kDenorm, 1, kDenorm, kDenorm), As(kTiny, 1e300, kTiny, kTiny), As(1e300, kInf, 1e300, 1e300),
        // NaN position: the start.
        As(1, kNaN, 1, 0), As(3, -kNaN, 3, 0),
        // No usable duration: the end state, as (1, 1).
        As(0, 0, 1, 1), As(0, 0.5, 1, 1), As(-0.0, 0, 1, 1), As(-1, 0.5, 1, 1), As(-1, -1, 1, 1),
        As(-kDenorm, 0, 1, 1), As(-1e300, 0, 1, 1), As(kNaN, 0.5, 1, 1), As(kNaN, kNaN, 1, 1),
        As(kInf, 1, 1, 1), As(kInf, kInf, 1, 1), As(-kInf, 0, 1, 1),
    };
}

// A shorter table for the largest frames.
inline std::vector<ProgressCase> ShortProgressCases() {
    return {Plain(1, 0.5),         Plain(1e300, 1e300),    As(1, kNaN, 1, 0),   As(1, 1e300, 1, 1),
            As(1, -kInf, 1, 0),    As(0, 0, 1, 1),         As(kNaN, 1, 1, 1),   As(-1, 0.5, 1, 1),
            Plain(kDenorm, kDenorm)};
}

inline std::vector<Geo> Geometries() {
    static const int32_t small[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 31, 32, 33, 64, 65};
    static const int32_t extras[] = {0, 1, 3, 16, 61};
    std::vector<Geo> g;
    for (size_t wi = 0; wi < std::size(small); ++wi)
        for (size_t hi = 0; hi < std::size(small); ++hi)
            g.push_back({small[wi], small[hi], extras[(wi * 3 + hi) % 5]});
    for (Geo base : {Geo{7, 5, 0}, Geo{33, 9, 0}, Geo{1, 1, 0}, Geo{64, 3, 0}, Geo{2, 65, 0}, Geo{10, 31, 0}})
        for (int32_t e : extras) g.push_back({base.w, base.h, e});
    int k = 0;
    for (int32_t big : {719, 1920})
        for (int32_t s : {0, 1, 2, 3, 5, 8, 9, 33, 65}) {
            g.push_back({big, s, extras[k++ % 5]});
            g.push_back({s, big, extras[k++ % 5]});
        }
    g.push_back({719, 719, 16});
    g.push_back({1920, 719, 1});
    // Pitches smaller than the row (down to zero and negative): outside the
    // contract; the planes are still rows x pitch, so nothing may be touched
    // beyond them.
    for (Geo n : {Geo{9, 5, -1}, Geo{9, 5, -3}, Geo{9, 5, -9}, Geo{9, 5, -20}, Geo{64, 8, -1}, Geo{65, 9, -2},
                  Geo{2, 2, -1}, Geo{1, 3, -1}, Geo{33, 33, -16}, Geo{720, 4, -1}, Geo{3, 64, -2}})
        g.push_back(n);
    // Negative sizes: nothing to draw.
    g.push_back({-1, 5, 3});
    g.push_back({5, -1, 3});
    g.push_back({INT32_MIN, 4, 3});
    g.push_back({4, INT32_MIN, 3});
    g.push_back({INT32_MIN, INT32_MIN, 0});
    return g;
}

// How a procedure is called: directly, or through a calling-convention check.
using Caller = void (*)(TransProc proc, TransFrame *out, const TransFrame *from, const TransFrame *to,
                        TransProgress *progress, void *context);

inline void CallDirect(TransProc proc, TransFrame *out, const TransFrame *from, const TransFrame *to,
                       TransProgress *progress, void *) {
    proc(out, from, to, progress);
}

struct Report {
    long calls = 0;
    long failures = 0;
    std::vector<std::string> messages;  // the first few
    std::vector<std::string> keys;

    void Fail(const char *name, const Geo &g, const ProgressCase &c, const char *what) {
        ++failures;
        // One message per geometry and kind of fault, the first 40 of them.
        char key[160];
        std::snprintf(key, sizeof key, "%dx%d+%d %s", g.w, g.h, g.extra, what);
        for (const std::string &k : keys)
            if (k == key) return;
        keys.push_back(key);
        if (messages.size() >= 40) return;
        char line[320];
        std::snprintf(line, sizeof line, "%s %dx%d +%d duration %.17g position %.17g: %s", name, g.w, g.h, g.extra,
                      c.d, c.p, what);
        messages.push_back(line);
    }
};

// A catalogue name, or one followed by a space and a note ("wind (injected)").
// Whether it shapes and writes back its position, as the one list says.
inline bool IsShaping(const char *name) {
    for (const TransitionFacts &t : kTransitions) {
        const size_t len = std::strlen(t.name);
        if (std::strncmp(name, t.name, len) == 0 && (name[len] == '\0' || name[len] == ' '))
            return t.shaping != ListShaping::None;
    }
    return false;
}

// Random pushes differ from call to call: its pictures are not compared.
inline bool IsDeterministic(const char *name) { return std::strcmp(name, "wind") != 0; }

// Under AddressSanitizer the guard bands are poisoned for the length of each
// call, so that a read beyond a plane is reported as well as a write.
inline void PoisonGuards(TestFrame &f, bool poison) {
#if ERASEFX_ASAN
    for (int k = 0; k < 3; ++k) {
        uint8_t *data = f.Plane(k).Data();
        const size_t extent = f.Plane(k).Extent();
        if (poison) {
            ASAN_POISON_MEMORY_REGION(data - test::kGuardBytes, test::kGuardBytes);
            ASAN_POISON_MEMORY_REGION(data + extent, test::kGuardBytes);
        } else {
            ASAN_UNPOISON_MEMORY_REGION(data - test::kGuardBytes, test::kGuardBytes);
            ASAN_UNPOISON_MEMORY_REGION(data + extent, test::kGuardBytes);
        }
    }
#else
    (void)f;
    (void)poison;
#endif
}

// Marks the guard bands of an input frame with its own value, so that a read
// beyond `from` or `to` that lands in `out`'s guard band shows there.
inline void MarkGuards(TestFrame &f, uint8_t value) {
    for (int k = 0; k < 3; ++k) {
        uint8_t *data = f.Plane(k).Data();
        std::memset(data - test::kGuardBytes, value, test::kGuardBytes);
        std::memset(data + f.Plane(k).Extent(), value, test::kGuardBytes);
    }
}

// Every byte of a frame, for restoring and comparing (support/frames.h).
using test::Snapshot;

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs one catalogue row over one geometry and a table of progress cases.
inline void SweepRow(const TransInfo &row, const Geo &g, const std::vector<ProgressCase> &cases, Caller call,
                     void *context, Report &report) {
    const Layout layout = row.flag == ERASEFX_FLAG_444 ? Layout::Yuv444 : Layout::Yuv420;
    TestFrame from(g.w, g.h, g.extra, layout), to(g.w, g.h, g.extra, layout), out(g.w, g.h, g.extra, layout);
    SplitMix rng(uint64_t(uint32_t(g.w)) * 0x10001ull + uint64_t(uint32_t(g.h)) * 131ull + uint64_t(g.extra));
    from.FillRandom(rng);
    to.FillRandom(rng);
    // Every byte of out, padding included, random: a block copy into an empty
    // frame shows even where the picture has no visible samples.
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < out.Plane(k).Extent(); ++i) out.Plane(k).Data()[i] = rng.Byte();
    MarkGuards(from, 0x3C);
    MarkGuards(to, 0xC3);
    const Snapshot fromBefore(from), toBefore(to), outBefore(out);
    const bool shaping = IsShaping(row.name), deterministic = IsDeterministic(row.name);
    const bool empty = g.w <= 0 || g.h <= 0;

    struct Render {
        double d, p;
        Snapshot picture;
        double written;
    };
    std::vector<Render> cache;

    auto run = [&](const ProgressCase &c) -> Render {
        outBefore.RestoreInto(out);
        TransProgress rec = test::MakeProgress(c.d, c.p);
        const TransProgress before = rec;
        PoisonGuards(from, true);
        PoisonGuards(to, true);
        PoisonGuards(out, true);
        call(row.proc, out.Frame(), from.Frame(), to.Frame(), &rec, context);
        PoisonGuards(from, false);
        PoisonGuards(to, false);
        PoisonGuards(out, false);
        ++report.calls;
        if (!out.GuardsIntact()) report.Fail(row.name, g, c, "wrote outside the planes of out");
        if (!fromBefore.Equals(from)) report.Fail(row.name, g, c, "changed from");
        if (!toBefore.Equals(to)) report.Fail(row.name, g, c, "changed to");
        if (std::memcmp(&rec, &before, offsetof(TransProgress, position)) != 0)
            report.Fail(row.name, g, c, "changed the host data or the duration of the progress record");
        if (shaping && !std::isfinite(rec.position)) report.Fail(row.name, g, c, "wrote back a position that is not finite");
        if (!shaping && !SameBits(rec.position, before.position)) report.Fail(row.name, g, c, "wrote the position");
        if (empty && !outBefore.Equals(out)) report.Fail(row.name, g, c, "drew into an empty frame");
        return {c.d, c.p, Snapshot(out), rec.position};
    };
    auto rendered = [&](double d, double p) -> const Render & {
        for (const Render &r : cache)
            if (SameBits(r.d, d) && SameBits(r.p, p)) return r;
        cache.push_back(run(Plain(d, p)));
        return cache.back();
    };

    for (const ProgressCase &c : cases) {
        const Render r = run(c);
        if (!c.equiv || !deterministic) continue;
        const Render &e = rendered(c.ed, c.ep);
        if (!e.picture.Same(r.picture)) report.Fail(row.name, g, c, "picture differs from the nearer in-contract one");
        if (shaping && !SameBits(r.written, e.written))
            report.Fail(row.name, g, c, "written-back position differs from the nearer in-contract one");
    }
}

// The whole sweep for one row.
inline void SweepCatalogueRow(const TransInfo &row, Caller call, void *context, Report &report) {
    const std::vector<ProgressCase> full = FullProgressCases(), brief = ShortProgressCases();
    for (const Geo &g : Geometries()) {
        const int64_t area = int64_t(g.w) * int64_t(g.h);
        SweepRow(row, g, area > 200000 ? brief : full, call, context, report);
    }
}

}  // namespace efx::sweep
