// Measures the library's own end states: for every transition at position 0
// and at the duration, how many pixels of the output differ from `from` and
// from `to`, and where. Prints the Markdown tables of docs/end-states.md.
//   erasefx_end_states PLUGIN [WxH ...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/catalogue.h"
#include "host/picture.h"
#include "host/render.h"

namespace {

using host::Picture;

void Noise(Picture &p, uint64_t seed) {
    for (auto &b : p.bytes) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        b = uint8_t(17 + (seed >> 56) % 219);  // 17..235: never the 0 or 16 of a black fill
    }
}

struct Diff {
    long pixels = 0;    // luma samples unlike the expected picture
    long neither = 0;   // ... and unlike the other one too
    long black = 0;     // ... of those, luma 16 or 0
    long chroma = 0;    // chroma samples (both planes) unlike the expected picture
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Diff Compare(const Picture &out, const Picture &want, const Picture &other) {
    Diff d;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const size_t i = size_t(y) * size_t(out.pitch[0]) + size_t(x);
            if (out.plane[0][i] == want.plane[0][i]) continue;
            ++d.pixels;
            if (out.plane[0][i] != other.plane[0][i]) {
                ++d.neither;
                d.black += out.plane[0][i] == 16 || out.plane[0][i] == 0;
            }
            d.x0 = std::min(d.x0, x), d.x1 = std::max(d.x1, x);
            d.y0 = std::min(d.y0, y), d.y1 = std::max(d.y1, y);
        }
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < out.PlaneHeight(p); ++y)
            for (int x = 0; x < out.PlaneWidth(p); ++x) {
                const size_t i = size_t(y) * size_t(out.pitch[p]) + size_t(x);
                d.chroma += out.plane[p][i] != want.plane[p][i];
            }
    return d;
}

std::string Cell(const Diff &d) {
    if (d.pixels == 0 && d.chroma == 0) return "exact";
    char buf[160];
    if (d.pixels == 0) {
        std::snprintf(buf, sizeof buf, "chroma only: %ld", d.chroma);
    } else {
        std::snprintf(buf, sizeof buf, "%ld px (%ld neither, %ld black), x %d..%d y %d..%d; chroma %ld", d.pixels,
                      d.neither, d.black, d.x0, d.x1, d.y0, d.y1, d.chroma);
    }
    return buf;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: erasefx_end_states PLUGIN [WxH ...]\n");
        return 2;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return 2;
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) sizes = {{64, 36}, {97, 55}, {641, 359}, {1920, 1080}};
    host::Catalogue cat;
    std::string error;
    if (!cat.Load(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double duration = 2.0;
    constexpr int kWindRuns = 50;  // wind draws random streaks: the widest of many runs, and how many differ
    for (const auto &[w, h] : sizes) {
        std::printf("\n### %dx%d\n\n| row | transition | at 0: unlike `from` | at the duration: unlike `to` |\n|---|---|---|---|\n",
                    w, h);
        for (const host::Row &row : cat.Rows()) {
            const host::Layout layout = host::LayoutForFlag(row.flag);
            Picture from(w, h, layout), to(w, h, layout), out(w, h, layout);
            Noise(from, 1);
            // `to` unlike `from` in every sample, so that every difference counts.
            for (size_t i = 0; i < to.bytes.size(); ++i) to.bytes[i] = uint8_t(17 + (from.bytes[i] - 17 + 110) % 219);
            std::string cells[2];
            for (int end = 0; end < 2; ++end) {
                Diff worst;
                const int runs = row.name == "wind" ? kWindRuns : 1;
                int inexact = 0;
                for (int run = 0; run < runs; ++run) {
                    host::RenderOne(row, out, from, to, duration, end ? duration : 0.0);
                    const Diff d = end ? Compare(out, to, from) : Compare(out, from, to);
                    inexact += d.pixels + d.chroma > 0;
                    if (d.pixels + d.chroma > worst.pixels + worst.chroma || run == 0) worst = d;
                }
                cells[end] = Cell(worst);
                if (runs > 1)
                    cells[end] += " (" + std::to_string(inexact) + " of " + std::to_string(runs) + " runs not exact)";
            }
            std::printf("| %d | %s | %s | %s |\n", row.index, row.name.c_str(), cells[0].c_str(), cells[1].c_str());
        }
    }
    return 0;
}
