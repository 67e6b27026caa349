/*
 * Draws a sheet with one row of thumbnails per transition, its name at the left and the fractions
 * along the top. DrawSheet derives the layout from the thumbnail size, paints paper and labels on
 * the calling thread, then hands one task per thumbnail to ParallelFor. The tasks share the sheet,
 * the inputs and a first-error record. The sheet must be allocated and filled before they start,
 * because they copy their results straight into it.
 */
#include "host/sheet.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "host/draw.h"
#include "host/media.h"
#include "host/pool.h"
#include "host/render.h"

namespace host {

namespace {

// Rounds up to even, 7 to 8 and 8 to 8: the sheet is 4:2:0, so a cell's origin must halve exactly
// for the chroma planes.
int Even(int n) { return (n + 1) & ~1; }

std::string FractionLabel(double f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", f);
    return buf;
}

// Copies `src` into `dst` with its top-left corner at the even site (x, y).
void Blit(const Picture &src, Picture &dst, int x, int y) {
    for (int p = 0; p < 3; ++p) {
        const int px = p == 0 ? x : x / 2, py = p == 0 ? y : y / 2;
        // Clips at the right and bottom edges of dst; rows are copied one at a time because the
        // two pitches may differ.
        const int w = std::min(src.PlaneWidth(p), dst.PlaneWidth(p) - px);
        for (int r = 0; r < src.PlaneHeight(p) && py + r < dst.PlaneHeight(p); ++r)
            std::memcpy(dst.plane[p] + size_t(py + r) * size_t(dst.pitch[p]) + px,
                        src.plane[p] + size_t(r) * size_t(src.pitch[p]), size_t(w));
    }
}

}  // namespace

bool DrawSheet(const SheetPlan &plan, const Picture &from420, const Picture &to420, const Picture *from444,
               const Picture *to444, Picture &sheet, std::string &error) {
    const int tw = plan.thumbWidth, th = plan.thumbHeight, steps = plan.steps;
    const bool hd = IsHd(th);
    // At the default height of 108 this gives scale 2, margin 8 and gap 4, so with width 192 a
    // cell is 196 by 112.
    const int scale = std::max(1, th / 54);
    const int margin = Even(4 * scale), gap = Even(std::max(2, th / 27));
    size_t longest = 0;
    for (const Row *r : plan.rows) longest = std::max(longest, r->name.size());
    const int labelW = Even(TextWidth(std::string(longest, 'M'), scale) + 2 * margin);
    const int headerH = Even(kGlyphHeight * scale + 2 * margin);
    const int cellW = Even(tw) + gap, cellH = Even(th) + gap;
    const int width = labelW + steps * cellW, height = headerH + int(plan.rows.size()) * cellH;
    sheet.Allocate(width, height, Layout::k420);
    const Yuv paper = FromRgb(28, 28, 32, hd), ink = FromRgb(235, 235, 235, hd), dim = FromRgb(150, 150, 150, hd);
    sheet.Fill(paper.y, paper.u, paper.v);

    for (int s = 0; s < steps; ++s) {
        const std::string text = FractionLabel(double(s) / double(steps - 1));
        const int x = labelW + s * cellW + (tw - TextWidth(text, scale)) / 2;
        DrawText(sheet, x, margin, scale, text, dim);
    }
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const int y = headerH + int(i) * cellH + (th - kGlyphHeight * scale) / 2;
        DrawText(sheet, margin, y, scale, plan.rows[i]->name, ink);
    }

    // Thumbnails, rendered on all workers; each task is one (row, step).
    const int tasks = int(plan.rows.size()) * steps;
    // The exchange on this flag lets just the first failure write firstError; tasks that start
    // later see it set and return at once.
    std::atomic<bool> failed{false};
    std::string firstError;
    std::mutex errorLock;
    // Task t counts along the rows: with 9 steps, t = 20 is row 2, step 2, at fraction 2/8 = 0.25.
    auto work = [&](int t) {
        if (failed) return;
        Picture thumb, thumb420;
        {
            const Row &row = *plan.rows[size_t(t / steps)];
            const int s = t % steps;
            const bool full = row.flag == 1;
            thumb.Allocate(tw, th, LayoutForFlag(row.flag));
            const double fraction = double(s) / double(steps - 1);
            RenderOne(row, thumb, full ? *from444 : from420, full ? *to444 : to420, 1.0,
                      s == steps - 1 ? 1.0 : fraction);
            const Picture *shown = &thumb;
            if (full) {
                std::string why;
                thumb420.Allocate(tw, th, Layout::k420);
                if (!ConvertPicture(thumb, hd, false, thumb420, hd, why)) {
                    std::lock_guard<std::mutex> lock(errorLock);
                    if (!failed.exchange(true)) firstError = row.name + ": " + why;
                    return;
                }
                shown = &thumb420;
            }
            // Needs no lock: cells do not overlap, and their even origins keep the chroma samples
            // apart too.
            Blit(*shown, sheet, labelW + s * cellW, headerH + (t / steps) * cellH);
        }
    };
    auto guarded = [&](int t) {
        try {
            work(t);
        } catch (const std::bad_alloc &) {
            std::lock_guard<std::mutex> lock(errorLock);
            if (!failed.exchange(true)) firstError = "out of memory for the thumbnails";
        }
    };
    ParallelFor(plan.jobs, tasks, guarded);
    // firstError is read without the lock here, which relies on ParallelFor returning after its
    // tasks are done.
    if (failed) {
        error = firstError;
        return false;
    }
    return true;
}

}  // namespace host
