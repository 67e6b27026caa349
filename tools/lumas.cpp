// erasefx lumas: luma maps of the transitions that are a fixed threshold over
// unmoved pictures, for the luma wipes of other editors (MLT's luma and
// Kdenlive's Wipe, Shotcut, OBS). A map's grey level L says when its pixel
// turns from the first picture to the second: at position L / 65536.
//
// Only rows where every pixel switches once, from `from` to `to`, at a
// position that depends on the pixel alone, and shows the picture in place,
// have a map: erase, bar, 4Triangle, nTriangle, Triangle2 and TrCirque. The
// others move the pictures, re-cut their bands as they go (blind) or switch
// pixels back (Triangle3's bounce).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "transition_list.h"

int RunLumas(int argc, char **argv);

namespace {

const char kLumasHelp[] =
    "usage: erasefx lumas -o DIR [--size WIDTHxHEIGHT] [--format pgm|png|both]\n"
    "\n"
    "Writes a 16-bit luma map per transition that is a fixed threshold over the\n"
    "pictures (erase, bar, 4Triangle, nTriangle, Triangle2, TrCirque) as\n"
    "DIR/erasefx_<name>.pgm and .png.\n"
    "Make them at the size of the project: a map scaled to another size is\n"
    "sampled, not redrawn. Default size 1920x1080, both formats.\n";

constexpr int kMaxSide = 16384;

// Each row as functions of pixel (i, j) of a w x h frame: Shows, whether it
// shows `to` at position p, in the row's own double arithmetic; At, the
// position where that starts, in exact arithmetic (1 or more: never before
// the end), for a shaping row in its shaped position; Unshape, for those, the
// position whose shaped value that is.
struct Row {
    bool (*shows)(int64_t i, int64_t j, int64_t w, int64_t h, double p);
    double (*at)(int64_t i, int64_t j, int64_t w, int64_t h);
    double (*unshape)(double shaped) = nullptr;
};

// erase: column j shows `to` once trunc(w p + 0.5) > j.
bool EraseShows(int64_t, int64_t j, int64_t w, int64_t, double p) { return j < int64_t(double(w) * p + 0.5); }
double EraseAt(int64_t, int64_t j, int64_t w, int64_t) { return (double(j) + 0.5) / double(w); }

// bar: band k = i / 32 shows `to` in columns below trunc(n p + 0.5) - 32 k,
// n = ((h + 31)/32 + (w + 31)/32) * 32.
int64_t BarPath(int64_t w, int64_t h) { return ((h + 31) / 32 + (w + 31) / 32) * 32; }
bool BarShows(int64_t i, int64_t j, int64_t w, int64_t h, double p) {
    return j < int64_t(double(BarPath(w, h)) * p + 0.5) - 32 * (i / 32);
}
double BarAt(int64_t i, int64_t j, int64_t w, int64_t h) {
    return (double(j + 32 * (i / 32)) + 0.5) / double(BarPath(w, h));
}

// 4Triangle: with slope = 2h / w and shift = trunc(w p 0.5 + 0.5), a pixel
// shows `from` while one of the four triangle tests holds. Each holds on
// fewer pixels as shift grows, so a pixel turns at the first shift that
// clears it, and shift reaches s at p = (2s - 1) / w. Where the diagonals meet
// a few pixels are clear at shift 0 already: `to` at any position above 0.
int64_t TriangleRows(int64_t difference, double slope) { return int64_t(double(difference) * slope + 0.5); }
bool FourTriangleFrom(int64_t i, int64_t j, int64_t w, int64_t h, int64_t shift) {
    const double slope = double(2 * h) / double(w);
    const int64_t splitX = (w + 1) / 2;
    if (j < splitX - shift && i >= h - TriangleRows(splitX - j - shift, slope)) return true;
    if (j >= splitX && j < 2 * splitX - shift && i >= h - TriangleRows(w - j - shift, slope)) return true;
    if (j >= shift && j <= splitX && i < TriangleRows(j - shift, slope)) return true;
    return j >= splitX + shift && i < TriangleRows(j - splitX - shift, slope);
}
bool FourTriangleShows(int64_t i, int64_t j, int64_t w, int64_t h, double p) {
    return !FourTriangleFrom(i, j, w, h, int64_t(double(w) * p * 0.5 + 0.5));
}
// The first value in [lo, hi] where `clear` holds, `clear` false then true
// as the value grows; hi + 1 when it never holds.
template <typename Clear>
int64_t FirstClear(int64_t lo, int64_t hi, Clear clear) {
    ++hi;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (clear(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}
// Where an inset or shift of w * p * 0.5 + 0.5, truncated, reaches s.
double Reaches(int64_t s, int64_t w) { return s == 0 ? 0.0 : double(2 * s - 1) / double(w); }
double FourTriangleAt(int64_t i, int64_t j, int64_t w, int64_t h) {
    const int64_t s = FirstClear(0, (w + 1) / 2, [&](int64_t k) { return !FourTriangleFrom(i, j, w, h, k); });
    return Reaches(s, w);
}

// nTriangle: with rise = h (1 - p) / tw, column m of a tooth shows `to` from
// row trunc(m rise + 0.5) down to above row trunc(h - (tw - m) rise + 0.5).
int64_t ToothWidth(int64_t w) {
    int64_t tw = int64_t(double(w) * 0.1);
    if (tw % 2 != 0) tw += 1;
    return std::max<int64_t>(tw, 2);
}
bool NTriangleShows(int64_t i, int64_t j, int64_t w, int64_t h, double p) {
    const int64_t tw = ToothWidth(w), m = j % tw;
    const double rise = (double(h) * (1.0 - p)) / double(tw);
    return i >= int64_t(double(m) * rise + 0.5) && i < int64_t(double(h) - double(tw - m) * rise + 0.5);
}
double NTriangleAt(int64_t i, int64_t j, int64_t w, int64_t h) {
    const int64_t tw = ToothWidth(w), m = j % tw;
    const double upper = m == 0 ? 0.0 : 1.0 - (double(i) + 0.5) * double(tw) / (double(m) * double(h));
    const double lower = 1.0 - (double(h - i) - 0.5) * double(tw) / (double(tw - m) * double(h));
    return std::max(upper, lower);
}

// Triangle2: the shaped position q = Smoothstep(SineEase(p)) (duration 1, in
// the row's order of operations); `from` throughout below q = 0.001, then in
// the four triangles whose apexes insetX = trunc(w q 0.5 + 0.5) and insetY
// (from h) pull toward the edges. The side triangles shrink as insetX grows
// and the top and bottom ones as insetY grows, so a pixel turns at the
// shaped position where both insets have cleared it, unshaped through the
// curve. Pixel (0, cx) stays in the top triangle even at q = 1.
constexpr double kTwoPi = 6.283185307179586;
double SineEase(double p) { return p - std::sin(p * kTwoPi) / kTwoPi; }
double Smoothstep(double p) { return (3.0 * p) * p - ((2.0 * p) * p) * p; }
int64_t TriangleHalf(int64_t centre, int64_t span, int64_t distance) {
    return int64_t(double(centre) / (double(span) + 0.000001) * double(distance) + 0.5);
}
bool InSideTriangles(int64_t i, int64_t j, int64_t w, int64_t h, int64_t insetX) {
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2, span = cx - insetX;
    if (j <= span) {
        const int64_t t = TriangleHalf(cy, span, span - j);
        if (cy - t < i && i < cy + t) return true;
    }
    if (j >= cx + insetX) {
        const int64_t t = TriangleHalf(cy, span, j - cx - insetX);
        if (cy - t < i && i < cy + t) return true;
    }
    return false;
}
bool InTopBottomTriangles(int64_t i, int64_t j, int64_t w, int64_t h, int64_t insetY) {
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2, span = cy - insetY;
    if (i <= span) {
        const int64_t t = TriangleHalf(cx, span, span - i);
        if (cx - t <= j && j <= cx + t) return true;
    }
    if (i >= cy + insetY) {
        const int64_t t = TriangleHalf(cx, span, i - cy - insetY);
        if (cx - t <= j && j <= cx + t) return true;
    }
    return false;
}
bool Triangle2Shows(int64_t i, int64_t j, int64_t w, int64_t h, double p) {
    const double q = Smoothstep(SineEase(p));
    if (q < 0.001) return false;
    const int64_t insetX = int64_t(double(w) * q * 0.5 + 0.5), insetY = int64_t(double(h) * q * 0.5 + 0.5);
    return !InSideTriangles(i, j, w, h, insetX) && !InTopBottomTriangles(i, j, w, h, insetY);
}
double Triangle2At(int64_t i, int64_t j, int64_t w, int64_t h) {
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2;
    const int64_t sx = FirstClear(0, cx, [&](int64_t k) { return !InSideTriangles(i, j, w, h, k); });
    const int64_t sy = FirstClear(0, cy, [&](int64_t k) { return !InTopBottomTriangles(i, j, w, h, k); });
    if (sy > cy) return 2.0;  // (0, cx): never
    return std::max({0.001, Reaches(sx, w), Reaches(sy, h)});
}
// The position p in [0, 1] where Smoothstep(SineEase(p)) = q, both rising,
// by bisection in long double.
double Triangle2Unshape(double q) {
    if (q >= 1.0) return q;
    const long double pi2 = 6.283185307179586476925286766559L;
    long double lo = 0.0L, hi = 1.0L;
    for (int k = 0; k < 80; ++k) {
        const long double mid = (lo + hi) / 2, u = mid - std::sin(mid * pi2) / pi2;
        if (u * u * (3 - 2 * u) < (long double)q) lo = mid;
        else hi = mid;
    }
    return double(hi);
}

// TrCirque: ring k holds b_k < d <= b_(k+1), b_k = (k^2 - k + 2)/2, ring 0
// d^2 <= 1. The disc of radius trunc(2 m reach + 0.5) (m = p, then 1 - p from
// half way) turns the odd rings as it grows and leaves the even ones as it
// shrinks.
struct Ring {
    int64_t d2, ring, reach;
};
Ring RingAt(int64_t i, int64_t j, int64_t w, int64_t h) {
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2;
    Ring r{(j - cx) * (j - cx) + (i - cy) * (i - cy), 0, int64_t(std::sqrt(double(cx * cx + cy * cy)) + 0.5)};
    if (r.d2 > 1)
        for (r.ring = 1;; ++r.ring) {
            const int64_t b = ((r.ring + 1) * (r.ring + 1) - (r.ring + 1) + 2) / 2;
            if (r.d2 <= b * b) break;
        }
    return r;
}
bool TrCirqueShows(int64_t i, int64_t j, int64_t w, int64_t h, double p) {
    const Ring r = RingAt(i, j, w, h);
    const double m = p < 0.5 ? p : 1 - p;
    const int64_t radius = int64_t(2 * (m * double(r.reach)) + 0.5);
    const bool inside = r.d2 <= radius * radius, odd = r.ring % 2 == 1;
    return p < 0.5 ? inside && odd : !(inside && !odd);
}
double TrCirqueAt(int64_t i, int64_t j, int64_t w, int64_t h) {
    const Ring r = RingAt(i, j, w, h);
    int64_t radius = int64_t(std::sqrt(double(r.d2)));  // the smallest radius whose square reaches d2
    while (radius * radius < r.d2) ++radius;
    while (radius > 0 && (radius - 1) * (radius - 1) >= r.d2) --radius;
    const double edge = (double(radius) - 0.5) / (2.0 * double(r.reach));
    return r.ring % 2 == 1 ? std::min(edge, 0.5) : std::max(0.5, 1.0 - edge);
}

struct Map {
    const char *name;  // catalogue name
    Row row;
};
const Map kMaps[] = {{"erase", {EraseShows, EraseAt}},
                     {"bar", {BarShows, BarAt}},
                     {"4Triangle", {FourTriangleShows, FourTriangleAt}},
                     {"nTriangle", {NTriangleShows, NTriangleAt}},
                     {"Triangle2", {Triangle2Shows, Triangle2At, Triangle2Unshape}},
                     {"TrCirque", {TrCirqueShows, TrCirqueAt}}};

// Grey level of a pixel that turns at `at`: MLT's luma shows `to` where
// trunc(p * 65536) >= L. L = floor(at * 65536), one more where the row itself
// does not yet show `to` at `at` (a strict test, or its doubles rounding the
// other way), so MLT switches in the same 1/65536 step of the position as
// erasefx and agrees with it on the switch position itself (frame positions
// like 1/10 often are one); within the rest of that step the two may differ.
// Held to 1 ... 65535, so that position 0 is the first picture (as every
// host shows it, without calling the row) and a pixel that turns only at the
// end turns last.
uint16_t Level(const Row &row, double at, int64_t i, int64_t j, int64_t w, int64_t h) {
    const double l = std::floor(at * 65536.0) + (at < 1.0 && row.shows(i, j, w, h, at) ? 0.0 : 1.0);
    return uint16_t(std::clamp(l, 1.0, 65535.0));
}

// A shaping row's pixels share a few shaped switch positions: each is
// unshaped once.
std::vector<uint16_t> Draw(const Map &map, int w, int h) {
    std::vector<uint16_t> levels(size_t(w) * size_t(h));
    std::map<double, double> unshaped;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            double at = map.row.at(i, j, w, h);
            if (map.row.unshape) {
                auto found = unshaped.find(at);
                if (found == unshaped.end()) found = unshaped.emplace(at, map.row.unshape(at)).first;
                at = found->second;
            }
            levels[size_t(i) * size_t(w) + size_t(j)] = Level(map.row, at, i, j, w, h);
        }
    return levels;
}

void BigEndian(std::vector<uint8_t> &out, uint32_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out.push_back(uint8_t(v >> (8 * k)));
}

std::vector<uint8_t> Pgm(const std::vector<uint16_t> &levels, int w, int h) {
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (uint16_t l : levels) BigEndian(out, l, 2);
    return out;
}

uint32_t Crc32(const uint8_t *p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t k = 0; k < n; ++k) {
        crc ^= p[k];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data) {
    BigEndian(png, uint32_t(data.size()), 4);
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    BigEndian(png, Crc32(png.data() + start, png.size() - start), 4);
}

// A 16-bit greyscale PNG, its rows (filter 0) in stored deflate blocks: no
// compression library needed, the bytes the same everywhere.
std::vector<uint8_t> Png(const std::vector<uint16_t> &levels, int w, int h) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (1 + 2 * size_t(w)));
    for (int i = 0; i < h; ++i) {
        raw.push_back(0);
        for (int j = 0; j < w; ++j) BigEndian(raw, levels[size_t(i) * size_t(w) + size_t(j)], 2);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
        if (last) break;
    }
    BigEndian(z, (b << 16) | a, 4);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    BigEndian(ihdr, uint32_t(w), 4);
    BigEndian(ihdr, uint32_t(h), 4);
    ihdr.insert(ihdr.end(), {16, 0, 0, 0, 0});  // 16 bits, greyscale, deflate, filter 0, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool ParseSize(const std::string &text, int &w, int &h) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (k != x && (text[k] < '0' || text[k] > '9')) return false;
    if (x > 5 || text.size() - x - 1 > 5) return false;
    w = std::stoi(text.substr(0, x));
    h = std::stoi(text.substr(x + 1));
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

const char *Frei0rName(const char *name) {
    for (const efx::TransitionFacts &t : efx::kTransitions)
        if (std::strcmp(t.name, name) == 0) return t.frei0rName;
    return nullptr;
}

int Usage(const std::string &message) {
    std::fprintf(stderr, "erasefx lumas: %s\n\n%s", message.c_str(), kLumasHelp);
    return 2;
}

}  // namespace

int RunLumas(int argc, char **argv) {
    std::string dir, format = "both";
    int w = 1920, h = 1080;
    for (int k = 2; k < argc; ++k) {
        std::string arg = argv[k], value;
        const bool takesValue = arg == "-o" || arg == "--size" || arg == "--format" ||
                                arg.rfind("--size=", 0) == 0 || arg.rfind("--format=", 0) == 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kLumasHelp, stdout);
            return 0;
        }
        if (!takesValue) return Usage("unexpected argument " + arg);
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else {
            if (k + 1 >= argc) return Usage(arg + " needs a value");
            value = argv[++k];
        }
        if (arg == "-o") dir = value;
        else if (arg == "--size" && !ParseSize(value, w, h))
            return Usage("--size must be WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) + ", not \"" + value +
                         "\"");
        else if (arg == "--format") {
            if (value != "pgm" && value != "png" && value != "both")
                return Usage("--format must be pgm, png or both, not \"" + value + "\"");
            format = value;
        }
    }
    if (dir.empty()) return Usage("no output folder (-o DIR)");
    std::string error;
    for (const Map &map : kMaps) {
        const char *frei0r = Frei0rName(map.name);
        if (!frei0r) continue;  // a row no longer in the list
        const std::vector<uint16_t> levels = Draw(map, w, h);
        const std::string base = dir + "/erasefx_" + frei0r;
        if ((format != "png" && !WriteFile(base + ".pgm", Pgm(levels, w, h), error)) ||
            (format != "pgm" && !WriteFile(base + ".png", Png(levels, w, h), error))) {
            std::fprintf(stderr, "erasefx lumas: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
