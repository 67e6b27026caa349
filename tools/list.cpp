// erasefx list: the catalogue as the plug-in reports it.
#include <cstdio>

#include "host/catalogue.h"
#include "tools/commands.h"

namespace cli {

int RunList(const Options &o) {
    host::Catalogue cat;
    std::string error;
    // A failed load goes through Fail, which writes to standard error, before the first line of
    // the table is printed, so standard output never holds half a listing.
    if (!cat.Load(o.plugin, error)) return Fail(error);
    std::printf("plug-in %s: type \"%s\", %d transitions\n\n", cat.Path().c_str(), cat.Type().c_str(),
                int(cat.Rows().size()));
    // Column widths here mirror those of the row format below.
    std::printf("%3s  %-15s %4s  %s\n", "row", "name", "flag", "description");
    for (const host::Row &r : cat.Rows())
        std::printf("%3d  %-15s %4d  %s\n", r.index, r.name.c_str(), int(r.flag), host::Describe(r.name));
    return 0;
}

}  // namespace cli
