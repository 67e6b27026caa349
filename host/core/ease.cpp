/*
 * Turns easing text into a curve, turns a curve back into text, and evaluates it. ParseEasing
 * looks in kNames first and then tries the cubic-bezier form; EasingName searches the same table
 * in the other direction. Ease settles both ends itself, so the formulas and SolveBezier only see
 * t strictly between 0 and 1.
 */
#include "host/core/ease.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

struct Named {
    const char *name;
    EaseKind kind;
};

// The order matters: EasingName returns the first entry of a kind, so the short names must stand
// before their "-quad" aliases.
constexpr Named kNames[] = {
    {"linear", EaseKind::Linear},
    {"ease-in", EaseKind::InQuad},
    {"ease-out", EaseKind::OutQuad},
    {"ease-in-out", EaseKind::InOutQuad},
    {"ease-in-quad", EaseKind::InQuad},
    {"ease-out-quad", EaseKind::OutQuad},
    {"ease-in-out-quad", EaseKind::InOutQuad},
    {"ease-in-cubic", EaseKind::InCubic},
    {"ease-out-cubic", EaseKind::OutCubic},
    {"ease-in-out-cubic", EaseKind::InOutCubic},
};

// One coordinate of the cubic Bezier from (0,0) to (1,1) with inner control
// values a and b, at parameter s.
double BezierAt(double a, double b, double s) {
    const double r = 1.0 - s;
    return 3.0 * r * r * s * a + 3.0 * r * s * s * b + s * s * s;
}

// The derivative of BezierAt with respect to s, used as the divisor in Newton's step.
double BezierSlope(double a, double b, double s) {
    const double r = 1.0 - s;
    return 3.0 * r * r * a + 6.0 * r * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

// y at x = t: x(s) is monotonic for x1, x2 in 0 ... 1, so Newton's steps
// with bisection as the fallback find s.
double SolveBezier(const Easing &e, double t) {
    // Newton's steps leave lo and hi alone, so bisection starts from the full interval however the
    // first loop ended.
    double lo = 0.0, hi = 1.0, s = t;
    for (int i = 0; i < 8; ++i) {
        const double x = BezierAt(e.x1, e.x2, s) - t;
        if (std::fabs(x) < 1e-12) return BezierAt(e.y1, e.y2, s);
        const double d = BezierSlope(e.x1, e.x2, s);
        // A nearly flat x(s) would make the step huge, so bisection takes over.
        if (std::fabs(d) < 1e-9) break;
        s -= x / d;
        if (s < 0.0 || s > 1.0) break;
    }
    // Sixty halvings shrink the interval to about the rounding error of a double.
    for (int i = 0; i < 60; ++i) {
        s = 0.5 * (lo + hi);
        if (BezierAt(e.x1, e.x2, s) < t) lo = s;
        else hi = s;
    }
    return BezierAt(e.y1, e.y2, 0.5 * (lo + hi));
}

bool ParseNumber(const char *&p, double &v) {
    while (*p == ' ') ++p;
    char *end = nullptr;
    v = std::strtod(p, &end);
    // strtod also accepts "inf" and "nan", which the finite test turns away; end == p means that
    // no number was found.
    if (end == p || !std::isfinite(v)) return false;
    p = end;
    while (*p == ' ') ++p;
    return true;
}

bool ParseBezier(const std::string &text, Easing &out) {
    const std::string head = "cubic-bezier(";
    if (text.compare(0, head.size(), head) != 0 || text.back() != ')') return false;
    const char *p = text.c_str() + head.size();
    double v[4];
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(p, v[i])) return false;
        // A comma must follow each of the first three numbers and the closing bracket the fourth.
        if (*p != (i == 3 ? ')' : ',')) return false;
        ++p;
    }
    if (*p != '\0') return false;
    // Only the x values are limited, since they keep x(s) monotonic for SolveBezier. The y values
    // are free, so the curve may leave 0 ... 1.
    if (v[0] < 0.0 || v[0] > 1.0 || v[2] < 0.0 || v[2] > 1.0) return false;
    out = {EaseKind::Bezier, v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

bool ParseEasing(const std::string &text, Easing &out, std::string &error) {
    for (const Named &n : kNames)
        if (text == n.name) {
            out = Easing{n.kind};
            return true;
        }
    if (!text.empty() && ParseBezier(text, out)) return true;
    error = "unknown easing \"" + text + "\": use linear, ease-in, ease-out, ease-in-out, ease-in-cubic, "
            "ease-out-cubic, ease-in-out-cubic or cubic-bezier(x1,y1,x2,y2) with x1 and x2 in 0...1";
    return false;
}

std::string EasingName(const Easing &e) {
    if (e.kind == EaseKind::Bezier) {
        char buf[128];
        // 17 significant digits are enough for a double to read back unchanged, and four of the
        // longest such numbers still fit in the buffer.
        std::snprintf(buf, sizeof buf, "cubic-bezier(%.17g,%.17g,%.17g,%.17g)", e.x1, e.y1, e.x2, e.y2);
        return buf;
    }
    for (const Named &n : kNames)
        if (n.kind == e.kind) return n.name;
    return "linear";
}

double Ease(const Easing &e, double t) {
    if (!(t > 0.0)) return 0.0;  // also NaN
    if (t >= 1.0) return 1.0;
    switch (e.kind) {
        case EaseKind::Linear: return t;
        case EaseKind::InQuad: return t * t;
        case EaseKind::OutQuad: return 1.0 - (1.0 - t) * (1.0 - t);
        // The two halves mirror each other and meet at 0.5: t = 0.25 gives 0.125 and t = 0.75
        // gives 0.875.
        case EaseKind::InOutQuad: return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
        case EaseKind::InCubic: return t * t * t;
        case EaseKind::OutCubic: return 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
        case EaseKind::InOutCubic: return t < 0.5 ? 4.0 * t * t * t : 1.0 - 4.0 * (1.0 - t) * (1.0 - t) * (1.0 - t);
        case EaseKind::Bezier: return SolveBezier(e, t);
    }
    return t;
}

}  // namespace host
