// A contact sheet: one row of thumbnails per transition at evenly spaced
// fractions, each row labelled with the transition's name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/catalogue.h"
#include "host/picture.h"

namespace host {

struct SheetPlan {
    std::vector<const Row *> rows;
    int steps = 9;
    int thumbWidth = 192, thumbHeight = 108;
    int jobs = 1;
};

// `from420`/`to420` and `from444`/`to444` are the inputs at thumbnail size in
// both layouts (the 4:4:4 pair only needed when a full-resolution row is on
// the sheet). The sheet is 4:2:0.
bool DrawSheet(const SheetPlan &plan, const Picture &from420, const Picture &to420, const Picture *from444,
               const Picture *to444, Picture &sheet, std::string &error);

}  // namespace host
