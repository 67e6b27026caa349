// erasefx sheet: a contact sheet of one transition or all of them.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/catalogue.h"
#include "host/media.h"
#include "host/output.h"
#include "host/sheet.h"
#include "tools/commands.h"
#include "tools/inputs.h"

namespace cli {

int RunSheet(const Options &o) {
    using namespace host;
    std::string error;
    Catalogue cat;
    if (!cat.Load(o.plugin, error)) return Fail(error);
    SheetPlan plan;
    if (o.transition == "all") {
        // The plan points at the catalogue's rows instead of copying them, so cat has to outlive
        // it.
        for (const Row &r : cat.Rows()) plan.rows.push_back(&r);
    } else {
        const Row *row = cat.Find(o.transition, error);
        if (!row) return Usage("sheet", error);
        plan.rows.push_back(row);
    }
    const int tw = o.width, th = o.height;
    plan.steps = o.steps;
    plan.thumbWidth = tw;
    plan.thumbHeight = th;
    plan.jobs = JobsOf(o);
    SetMediaVerbose(o.verbose);
    // The second layout is prepared only if some chosen row has flag 1; otherwise the loop below
    // runs once and DrawSheet gets null for both 4:4:4 pictures.
    const bool needFull = std::any_of(plan.rows.begin(), plan.rows.end(), [](const Row *r) { return r->flag == 1; });

    // The first frame of each input at thumbnail size, in each layout needed.
    Picture pics[2][2];  // [from, to][420, 444]
    // Pass 0 makes 4:2:0 pictures and pass 1 makes 4:4:4. The inputs are opened anew in each pass,
    // because moving the readers into the sources leaves nothing to read a second time.
    for (int layout = 0; layout < (needFull ? 2 : 1); ++layout) {
        Inputs in;
        if (!OpenInputs(o, in, error)) return Fail(error);
        const Target target{tw, th, layout ? Layout::k444 : Layout::k420};
        Source a(std::move(in.a), in.nameA, target), b(std::move(in.b), in.nameB, target);
        std::shared_ptr<const Picture> pa, pb;
        if (!a.Get(pa, error) || !b.Get(pb, error)) return Fail(error);
        // Copied by value, since the sources and the shared pictures go away at the end of the
        // pass while DrawSheet needs both layouts later.
        pics[0][layout] = *pa;
        pics[1][layout] = *pb;
    }

    const auto start = std::chrono::steady_clock::now();
    Picture sheet;
    if (!DrawSheet(plan, pics[0][0], pics[1][0], needFull ? &pics[0][1] : nullptr, needFull ? &pics[1][1] : nullptr,
                   sheet, error))
        return Fail(error);
    OutputSettings settings;
    settings.path = o.output;
    settings.width = sheet.width;
    settings.height = sheet.height;
    settings.layout = Layout::k420;
    settings.single = true;
    // Judged by the thumbnail height, not the sheet's: with 108-line thumbnails IsHd is asked
    // about 108 however tall the sheet grows.
    settings.hd = IsHd(th);
    std::unique_ptr<Sink> sink = OpenSink(settings, error);
    if (!sink) return Fail(error);
    // Finish is reached only after a successful Write, and success is reported only when both have
    // worked.
    if (!sink->Write(sheet, error) || !sink->Finish(error)) return Fail(error);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.quiet)
        std::fprintf(stderr, "sheet: %d transition%s x %d steps of %dx%d, %dx%d in %s -> %s\n",
                     int(plan.rows.size()), plan.rows.size() == 1 ? "" : "s", plan.steps, tw, th, sheet.width,
                     sheet.height, FormatSeconds(secs).c_str(), o.output.c_str());
    return 0;
}

}  // namespace cli
