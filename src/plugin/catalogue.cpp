#include "plugin/catalogue.h"

#include "transitions/transitions.h"

namespace efx {

// Row order is the host's index; row 12 alone works on full-resolution chroma.
const TransInfo kCatalogue[kTransCount] = {
    {0, "erase", &Erase, 0},
    {0, "erase_slide", &EraseSlide, 0},
    {0, "bar", &Bar, 0},
    {0, "drop", &Drop, 0},
    {0, "4Triangle", &FourTriangle, 0},
    {0, "nTriangle", &NTriangle, 0},
    {0, "Triangle2", &Triangle2, 0},
    {0, "Triangle3", &Triangle3, 0},
    {0, "TrCirque", &TrCirque, 0},
    {0, "blind", &Blind, 0},
    {0, "turn", &Turn, 0},
    {0, "roll", &Roll, 0},
    {1, "roll_right_top", &RollRightTop, 0},
    {0, "wind", &Wind, 0},
    {0, "MoveRect_1", &MoveRect1, 0},
    {0, "MoveRect_2", &MoveRect2, 0},
};

}  // namespace efx
