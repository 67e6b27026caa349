#include "frame/shaping.h"

#include <cmath>

namespace efx {

double SineEase(double p, double D) {
    const double a = (p * kTwoPi) / D;
    const double s = std::sin(a);
    return p - (s * D) / kTwoPi;
}

double Smoothstep(double p, double D) {
    return (((3.0 * D) * p) * p - ((2.0 * p) * p) * p) / (D * D);
}

double BounceEase(double p, double D) {
    const double e = (D + D) / 5.0;
    const double g = (D * 4.0) / 5.0;
    if (p <= e) return (p * (6.25 * p)) / D;
    if (p <= g) {
        const double t = p - e;
        return (D - t * 1.25) + ((t * t) / D) * 3.125;
    }
    if (p < D - 0.01) {
        const double u = p - g;
        return (D - u * 0.625) + ((u * u) / D) * 3.125;
    }
    return p;
}

namespace {

double Apply(Shaping curve, double p, double D) {
    switch (curve) {
        case Shaping::SineThenSmooth:
            return Smoothstep(SineEase(p, D), D);
        case Shaping::Smooth:
            return Smoothstep(p, D);
        case Shaping::Bounce:
            return BounceEase(p, D);
    }
    return p;
}

}  // namespace

Progress ShapeProgress(TransProgress *rec, Shaping curve) {
    const Progress in = EffectiveProgress(*rec);
    // Smoothstep divides by D*D, which is 0 for a duration below about 1e-162
    // and infinite above about 1e154, and BounceEase's breakpoints 2D/5 and
    // 4D/5 round onto D for a subnormal D: such durations shape the
    // normalised position instead of dividing by zero or losing the end.
    const double dd = in.duration * in.duration;
    const bool literal = curve == Shaping::Bounce ? std::isnormal(in.duration) : (dd > 0.0 && std::isfinite(dd));
    double shaped = literal ? Apply(curve, in.position, in.duration) : NAN;
    if (!std::isfinite(shaped)) shaped = Apply(curve, in.position / in.duration, 1.0) * in.duration;
    if (!std::isfinite(shaped)) shaped = in.position;
    // Back in the record's own unit for a scaled huge duration.
    double stored = shaped;
    if (rec->duration > kHugeDuration && std::isfinite(rec->duration)) {
        stored = shaped / kHugeScale;
        if (!std::isfinite(stored)) stored = rec->duration;
    }
    rec->position = stored;
    return {in.duration, shaped};
}

}  // namespace efx
