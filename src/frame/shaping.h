// The three progress-shaping curves and the write-back of the shaped position.
#pragma once

#include "frame/numeric.h"

namespace efx {

inline constexpr double kTwoPi = 6.283185307179586;

// p - sin(2*pi*p/D) * D / (2*pi): zero slope at both ends, slope 2 at D/2.
double SineEase(double p, double D);
// D * (3u^2 - 2u^3) with u = p/D, in the order (((3D)p)p - ((2p)p)p) / (D*D).
double Smoothstep(double p, double D);
// A quadratic rise to D at 40 %, bounces at 60 % and 90 %; identity over the
// last 0.01 units (an absolute amount, so the curve steps down slightly there).
double BounceEase(double p, double D);

enum class Shaping { SineThenSmooth, Smooth, Bounce };

// Shapes the record's position with the curve, stores the shaped value into
// rec->position (also for empty frames) and returns what the caller draws
// with. Positions and durations outside the contract are first made sane by
// EffectiveProgress; a curve that overflows (durations near the double limit)
// is evaluated on the normalised position instead, so the stored value is
// always finite.
Progress ShapeProgress(TransProgress *rec, Shaping curve);

}  // namespace efx
