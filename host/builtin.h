// The two pictures the host uses when none is given: colour bars over a grid
// (the outgoing picture, "A") and rings over a checkerboard (the incoming
// one, "B"). Drawn in code at any size, with integer geometry, so every
// platform draws the same bytes.
#pragma once

#include "host/picture.h"

namespace host {

constexpr int kBuiltinWidth = 1920;
constexpr int kBuiltinHeight = 1080;

void DrawBuiltinA(Picture &pic, bool hd);
void DrawBuiltinB(Picture &pic, bool hd);

}  // namespace host
