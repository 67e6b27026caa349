// The native part of the Python module: the catalogue read through the
// plug-in's GetTransInfo, and one call of a row's procedure on numpy frames
// (three planes or packed RGB) with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "erasefx/erasefx.h"
#include "host/core/colour.h"
#include "transition_list.h"

namespace py = pybind11;

namespace {

// Frames are held to the size whose plane offsets the library keeps exact.
constexpr py::ssize_t kMaxSide = 16384;

// The null result for a row without shaping matters to Catalogue, which turns it into shapes =
// False and a curve of None. There is no default label, so an enumerator added without a case also
// ends at the final nullptr.
const char *CurveName(efx::ListShaping s) {
    switch (s) {
        case efx::ListShaping::SineThenSmooth: return "SineThenSmooth";
        case efx::ListShaping::Smooth: return "Smooth";
        case efx::ListShaping::Bounce: return "Bounce";
        case efx::ListShaping::None: break;
    }
    return nullptr;
}

std::string Lower(std::string s) {
    // The cast is required: tolower is undefined for negative values other than EOF, and a plain
    // char holding a non-ASCII byte may be negative.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Builds the comma-separated list that FindRow puts in its error for an unknown name.
std::string Names() {
    std::string names;
    for (int32_t i = 0; i < GetTransCount(); ++i) names += (i ? ", " : "") + std::string(GetTransInfo(i)->name);
    return names;
}

// A catalogue row by name (exact, then ignoring case) or by row number.
const TransInfo *FindRow(const py::handle &key) {
    // The result is never a failure marker: an unknown key leaves by an exception, and Apply
    // relies on this when it dereferences the pointer at once.
    const int32_t count = GetTransCount();
    if (py::isinstance<py::str>(key)) {
        const std::string name = key.cast<std::string>();
        // The exact pass covers the whole catalogue before case is ignored, so two names differing
        // only in case would both stay reachable. In the second pass the lowest row wins.
        for (int32_t i = 0; i < count; ++i)
            if (name == GetTransInfo(i)->name) return GetTransInfo(i);
        for (int32_t i = 0; i < count; ++i)
            if (Lower(name) == Lower(GetTransInfo(i)->name)) return GetTransInfo(i);
        throw py::value_error("unknown transition \"" + name + "\"; valid names: " + Names());
    }
    // Any integer (numpy's too), but not a bool.
    if (PyIndex_Check(key.ptr()) && !py::isinstance<py::bool_>(key)) {
        const long long row = py::int_(py::reinterpret_borrow<py::object>(key)).cast<long long>();
        // The range is tested in long long, before the narrowing, so 4294967296 is refused instead
        // of wrapping to row 0. Negative numbers are refused too and do not count from the end as
        // Python indices do.
        if (row >= 0 && row < count) return GetTransInfo(int32_t(row));
        throw py::value_error("no transition row " + std::to_string(row) + " (rows 0 to " + std::to_string(count - 1) +
                              ")");
    }
    throw py::type_error("name must be a transition name (str) or a row number (int), not " +
                         std::string(py::str(py::type::of(key).attr("__name__"))));
}

std::string TypeName(const py::handle &h) { return py::str(py::type::of(h).attr("__name__")); }

// Writes the shape as Python prints a tuple, for error messages: "(4, 6)" for two dimensions and
// "(5,)" with its trailing comma for one.
std::string ShapeText(const py::array &a) {
    std::string s = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) s += (k ? ", " : "") + std::to_string(a.shape(k));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string ShapeText(py::ssize_t rows, py::ssize_t cols) {
    return "(" + std::to_string(rows) + ", " + std::to_string(cols) + ")";
}

// A uint8 array, or a TypeError naming the argument.
py::array ByteArray(const py::handle &obj, const std::string &what) {
    // Nothing is converted here. A converted copy of an `out` argument would take the rendered
    // samples and leave the caller's array unchanged.
    if (!py::isinstance<py::array>(obj))
        throw py::type_error(what + " must be a numpy array, not " + TypeName(obj));
    py::array a = py::reinterpret_borrow<py::array>(obj);
    // The dtype is compared by object identity, which works because numpy keeps one object for its
    // built-in uint8 type.
    if (!a.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error(what + " must have dtype uint8, not " + std::string(py::str(a.dtype())));
    return a;
}

// One plane as the library sees it, and where its samples live in the
// caller's array when they are not used in place.
struct Plane {
    py::array array;            // keeps the caller's memory alive
    uint8_t *user = nullptr;    // first sample in the caller's array
    ptrdiff_t userPitch = 0;    // the caller's row stride (any sign for inputs)
    py::ssize_t rows = 0, cols = 0;
    // Stays null until Prepare points it at either `user` or `scratch`; FrameOf must not be called
    // before that.
    uint8_t *data = nullptr;    // what the library gets
    // Set only when the caller's layout is not packed. Finish takes its presence as the sign that
    // samples must be copied back.
    std::unique_ptr<uint8_t[]> scratch;
};

// A 2-D uint8 plane of the given shape with contiguous columns.
Plane PlaneOf(const py::handle &obj, const std::string &what, py::ssize_t rows, py::ssize_t cols, bool out) {
    // Checks the array and records where its samples are, without copying any. It needs the GIL,
    // whereas Prepare and Finish work on the recorded raw pointers and can run without it.
    Plane p;
    p.array = ByteArray(obj, what);
    const py::array &a = p.array;
    if (a.ndim() != 2) throw py::value_error(what + " must be 2-D, got shape " + ShapeText(a));
    if (a.shape(0) != rows || a.shape(1) != cols)
        throw py::value_error(what + " has shape " + ShapeText(a) + ", expected " + ShapeText(rows, cols));
    // The stride is tested only where it is used to step: numpy may report any stride for an axis
    // of length one or for an empty array.
    if (rows > 0 && cols > 1 && a.strides(1) != 1)
        throw py::value_error(what + ": columns must be contiguous (column stride 1, not " +
                              std::to_string(a.strides(1)) + "); use numpy.ascontiguousarray");
    if (out && !a.writeable()) throw py::value_error(what + " is read-only");
    // An output needs a forward stride of at least the width. Width 8 with stride -8 (a flipped
    // view) is accepted as input but refused here, as is stride 0, where a broadcast view puts all
    // rows on the same bytes.
    if (out && rows > 1 && a.strides(0) < cols)
        throw py::value_error(what + ": rows must not overlap (row stride " + std::to_string(a.strides(0)) +
                              " below the width " + std::to_string(cols) + ")");
    // mutable_data() would throw for a read-only array, which is acceptable as an input, so the
    // pointer comes from data() and the const is cast away. For `out`, writeability was checked
    // above.
    p.user = static_cast<uint8_t *>(const_cast<void *>(a.data()));
    // The stride of a single row has no meaning, so the width stands in for it; Prepare then sees
    // a packed plane and uses it in place.
    p.userPitch = rows > 1 ? ptrdiff_t(a.strides(0)) : ptrdiff_t(cols);
    p.rows = rows;
    p.cols = cols;
    return p;
}

// The bytes a plane of the caller spans, for the overlap check.
struct Span {
    // Half-open: `hi` is one past the last byte, so two planes that merely touch do not overlap.
    const uint8_t *lo, *hi;
};
Span SpanOf(const Plane &p) {
    if (p.rows == 0 || p.cols == 0) return {p.user, p.user};
    // Offset of the last row, negative for a flipped view. With 3 rows of 4 columns, pitch 8 gives
    // last = 16 and the span user to user + 20; pitch -8 gives last = -16 and the span user - 16
    // to user + 4.
    const ptrdiff_t last = (p.rows - 1) * p.userPitch;
    return {p.user + std::min<ptrdiff_t>(0, last), p.user + std::max<ptrdiff_t>(0, last) + p.cols};
}
// The test is on whole spans, including the gaps between rows. Two views side by side in one wide
// array therefore count as overlapping although they share no sample.
bool Overlap(const Span &a, const Span &b) { return a.lo < b.hi && b.lo < a.hi; }

// Packed planes (row pitch = width) are handed over in place. Any other
// layout goes through packed scratch: the library reads `from` and `to` with
// `out`'s pitches and copies whole pitch-wide rows, which for a padded view
// would read and write the caller's columns beside the view.
void Prepare(Plane &p, bool copyIn) {
    // A negative pitch never equals the width, so flipped inputs always go through scratch and
    // reach the library with their rows in forward order.
    if (p.userPitch == p.cols) {
        p.data = p.user;
        return;
    }
    // At least one byte is allocated, even for a plane without samples. For `out` copyIn is false,
    // so the caller's old samples are not carried into the scratch.
    p.scratch.reset(new uint8_t[size_t(std::max<py::ssize_t>(1, p.rows * p.cols))]);
    p.data = p.scratch.get();
    if (copyIn)
        for (py::ssize_t r = 0; r < p.rows; ++r)
            std::memcpy(p.data + r * p.cols, p.user + r * p.userPitch, size_t(p.cols));
}
void Finish(Plane &p) {
    if (!p.scratch) return;
    // Copies only the visible columns, so the caller's bytes between one row's end and the next
    // row's start stay as they were.
    for (py::ssize_t r = 0; r < p.rows; ++r) std::memcpy(p.user + r * p.userPitch, p.data + r * p.cols, size_t(p.cols));
}

// The pitches are plain widths because Prepare leaves `data` packed in both of its cases. The
// frame owns nothing: the Plane objects must outlive it.
TransFrame FrameOf(const Plane *planes, int32_t width, int32_t height, int32_t chromaPitch) {
    TransFrame f{};
    f.yPlane = planes[0].data;
    f.uPlane = planes[1].data;
    f.vPlane = planes[2].data;
    f.width = width;
    f.height = height;
    f.yPitch = width;
    f.uPitch = chromaPitch;
    f.vPitch = chromaPitch;
    return f;
}

struct Geometry {
    // Rows and columns of the luma plane, then of each chroma plane. One Geometry serves all
    // frames of a call.
    py::ssize_t h = 0, w = 0, ch = 0, cw = 0;
};

Geometry GeometryOf(py::ssize_t h, py::ssize_t w, bool full) {
    // The limit also keeps the later casts of the sides to int and int32_t exact.
    if (h > kMaxSide || w > kMaxSide)
        throw py::value_error("frames up to " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) +
                              " samples, not " + std::to_string(w) + " x " + std::to_string(h));
    // Halved chroma rounds up so that an odd last row or column still has a sample: 5 x 7 luma
    // gives 3 x 4 chroma, or 5 x 7 when `full` is set.
    return {h, w, full ? h : (h + 1) / 2, full ? w : (w + 1) / 2};
}

// Three planes (y, u, v) of one frame, checked against the geometry.
void PlanesOf(const py::handle &obj, const std::string &what, const Geometry &g, const TransInfo &row, bool out,
              Plane *planes) {
    // The borrow checks no type, so callers must have established with IsPlanes that this is a
    // tuple or a list.
    py::sequence seq = py::reinterpret_borrow<py::sequence>(obj);
    if (py::len(seq) != 3)
        throw py::value_error(what + " must hold three planes (y, u, v), not " + std::to_string(py::len(seq)));
    const char *names[3] = {"[0] (y)", "[1] (u)", "[2] (v)"};
    for (int k = 0; k < 3; ++k) {
        const py::object item = seq[k];
        const std::string label = what + names[k];
        if (k > 0 && row.flag == ERASEFX_FLAG_444) {
            const py::array a = ByteArray(item, label);
            // Catches 4:2:0 chroma given to a 4:4:4 row, to explain more than PlaneOf's plain
            // shape error would. The last condition spares frames whose halved size equals the
            // full one: for 1 x 1, (1 + 1) / 2 is 1 and the planes are valid.
            if (a.ndim() == 2 && a.shape(0) == (g.h + 1) / 2 && a.shape(1) == (g.w + 1) / 2 &&
                (a.shape(0) != g.h || a.shape(1) != g.w))
                throw py::value_error(std::string(row.name) +
                                      " works on three full-size planes (4:4:4), but " + label + " has 4:2:0 shape " +
                                      ShapeText(a) + "; give u and v as " + ShapeText(g.h, g.w) +
                                      " planes, or the frames as RGB arrays");
        }
        planes[k] = k == 0 ? PlaneOf(item, label, g.h, g.w, out) : PlaneOf(item, label, g.ch, g.cw, out);
    }
}

// The luma plane of a frame given as three planes: a 2-D uint8 array.
py::array LumaOf(const py::handle &obj, const std::string &what) {
    // Runs before PlanesOf because the frame size, and from it the expected shape of every plane,
    // has to be read from the luma plane first.
    py::sequence seq = py::reinterpret_borrow<py::sequence>(obj);
    if (py::len(seq) != 3)
        throw py::value_error(what + " must hold three planes (y, u, v), not " + std::to_string(py::len(seq)));
    const py::array y = ByteArray(seq[0], what + "[0] (y)");
    if (y.ndim() != 2) throw py::value_error(what + "[0] (y) must be 2-D, got shape " + ShapeText(y));
    return y;
}

// Deliberately narrow: a numpy array is never taken as planes, even one of shape 3 x H x W, so the
// two input forms cannot be confused.
bool IsPlanes(const py::handle &obj) { return py::isinstance<py::tuple>(obj) || py::isinstance<py::list>(obj); }

// Packed RGB: H x W x 3 uint8 with contiguous pixels.
struct Rgb {
    py::array array;
    // Points into the memory of `array`, which must stay referenced while the GIL is released.
    uint8_t *data = nullptr;
    ptrdiff_t pitch = 0;
};

// Unlike planes, RGB rows are never copied to scratch. The pitch goes to the colour conversion as
// it is, so an input may have padded or flipped rows.
Rgb RgbOf(const py::handle &obj, const std::string &what, py::ssize_t h, py::ssize_t w, bool out) {
    Rgb r;
    r.array = ByteArray(obj, what);
    const py::array &a = r.array;
    if (a.ndim() != 3 || a.shape(2) != 3)
        throw py::value_error(what + " must be an H x W x 3 RGB array, got shape " + ShapeText(a));
    if (a.shape(0) != h || a.shape(1) != w)
        throw py::value_error(what + " is " + std::to_string(a.shape(0)) + " x " + std::to_string(a.shape(1)) +
                              " (rows x columns), from_ is " + std::to_string(h) + " x " + std::to_string(w) +
                              ": frames must have one size");
    // The channel stride must be 1, which refuses a view with reversed channels (stride -1). The
    // pixel stride only counts when there is more than one column.
    if (h > 0 && w > 0 && ((w > 1 && a.strides(1) != 3) || a.strides(2) != 1))
        throw py::value_error(what + ": pixels must be contiguous R, G, B bytes (strides (any, 3, 1), not (" +
                              std::to_string(a.strides(0)) + ", " + std::to_string(a.strides(1)) + ", " +
                              std::to_string(a.strides(2)) + ")); use numpy.ascontiguousarray");
    if (out && !a.writeable()) throw py::value_error(what + " is read-only");
    if (out && h > 1 && a.strides(0) < 3 * w)
        throw py::value_error(what + ": rows must not overlap (row stride " + std::to_string(a.strides(0)) + ")");
    r.data = static_cast<uint8_t *>(const_cast<void *>(a.data()));
    // In bytes, not pixels; a single row gets the packed value 3 * w.
    r.pitch = h > 1 ? ptrdiff_t(a.strides(0)) : ptrdiff_t(3 * w);
    return r;
}

// Same reckoning as for a plane, with 3 * w bytes in a row.
Span SpanOf(const Rgb &r, py::ssize_t h, py::ssize_t w) {
    if (h == 0 || w == 0) return {r.data, r.data};
    const ptrdiff_t last = (h - 1) * r.pitch;
    return {r.data + std::min<ptrdiff_t>(0, last), r.data + std::max<ptrdiff_t>(0, last) + 3 * w};
}

double Finite(double v, const char *what) {
    if (!std::isfinite(v)) throw py::value_error(std::string(what) + " must be finite, not " + std::to_string(v));
    return v;
}

TransProgress ProgressOf(double position, double duration) {
    // Finiteness is tested first because a NaN duration would pass the `<= 0` test below. The
    // position is not clamped: any finite value goes on to the row's procedure.
    Finite(position, "position");
    Finite(duration, "duration");
    if (duration <= 0) throw py::value_error("duration must be above 0, not " + std::to_string(duration));
    TransProgress p;
    std::memset(&p, 0, sizeof p);
    p.duration = duration;
    p.position = position;
    return p;
}

// Gives the position after the call for rows that write it back, otherwise None. The row number is
// found by address, so `row` must be the catalogue's own entry and not a copy, and `p` must be the
// one the procedure was given.
py::object Shaped(const TransInfo &row, const TransProgress &p) {
    for (int32_t i = 0; i < GetTransCount(); ++i)
        if (GetTransInfo(i) == &row && efx::WritesBackPosition(int(i))) return py::float_(p.position);
    return py::none();
}

py::array_t<uint8_t> NewPlane(py::ssize_t rows, py::ssize_t cols) {
    py::array_t<uint8_t> a({rows, cols});
    // A new numpy array made this way holds arbitrary bytes, so it is cleared before the library
    // sees it.
    std::memset(a.mutable_data(), 0, size_t(rows * cols));
    return a;
}

py::tuple ApplyPlanes(const TransInfo &row, const py::handle &from, const py::handle &to, TransProgress p,
                      const py::object &outObj) {
    // The luma plane of `from_` sets the geometry that all other planes are held to.
    const py::array y0 = LumaOf(from, "from_");
    const Geometry g = GeometryOf(y0.shape(0), y0.shape(1), row.flag == ERASEFX_FLAG_444);
    Plane f[3], t[3], o[3];
    PlanesOf(from, "from_", g, row, false, f);
    if (!IsPlanes(to)) throw py::type_error("to must be given in the same form as from_: a tuple of three planes");
    {
        // Compared here, ahead of PlanesOf, so that a size mismatch is reported for the frames as
        // a whole and not as a wrong shape of to[0].
        const py::array ty = LumaOf(to, "to");
        if (ty.shape(0) != g.h || ty.shape(1) != g.w)
            throw py::value_error("to is " + std::to_string(ty.shape(1)) + " x " + std::to_string(ty.shape(0)) +
                                  ", from_ is " + std::to_string(g.w) + " x " + std::to_string(g.h) +
                                  " (width x height): frames must have one size");
    }
    PlanesOf(to, "to", g, row, false, t);
    py::tuple result;
    if (outObj.is_none()) {
        result = py::make_tuple(NewPlane(g.h, g.w), NewPlane(g.ch, g.cw), NewPlane(g.ch, g.cw));
        // Fresh planes take the same path as the caller's. They are packed, so Prepare hands them
        // over in place and Finish has nothing to copy.
        PlanesOf(result, "out", g, row, true, o);
    } else {
        if (!IsPlanes(outObj)) throw py::type_error("out must be given in the same form as from_: a tuple of three planes");
        PlanesOf(outObj, "out", g, row, true, o);
        // A list given as `out` comes back as a tuple, but holding the same array objects the
        // caller passed.
        result = py::tuple(py::reinterpret_borrow<py::sequence>(outObj));
        // Each output plane is tested against all six input planes, then against the output planes
        // after it, so each pair is tested once. `from_` and `to` may share memory with each
        // other.
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                if (Overlap(SpanOf(o[a]), SpanOf(f[b])) || Overlap(SpanOf(o[a]), SpanOf(t[b])))
                    throw py::value_error("out must not share memory with from_ or to");
            for (int b = a + 1; b < 3; ++b)
                if (Overlap(SpanOf(o[a]), SpanOf(o[b]))) throw py::value_error("out's planes must not share memory");
        }
    }
    {
        // No Python object may be touched in this block. The arrays held by f, t and o were
        // referenced before it and keep the memory alive, and all errors about arguments have
        // already been raised.
        py::gil_scoped_release release;
        for (int k = 0; k < 3; ++k) {
            Prepare(f[k], true);
            Prepare(t[k], true);
            Prepare(o[k], false);
        }
        TransFrame ff = FrameOf(f, int32_t(g.w), int32_t(g.h), int32_t(g.cw));
        TransFrame tf = FrameOf(t, int32_t(g.w), int32_t(g.h), int32_t(g.cw));
        TransFrame of = FrameOf(o, int32_t(g.w), int32_t(g.h), int32_t(g.cw));
        // The output frame comes first. `p` is this function's own copy, and a position written
        // back into it is what Shaped reads below.
        row.proc(&of, &ff, &tf, &p);
        // Must follow the procedure and come before the return: until then, results for a padded
        // `out` exist only in scratch.
        for (Plane &pl : o) Finish(pl);
    }
    return py::make_tuple(result, Shaped(row, p));
}

py::tuple ApplyRgb(const TransInfo &row, const py::handle &from, const py::handle &to, TransProgress p,
                   const py::object &outObj) {
    // The dimensions are checked before GeometryOf reads shape(0) and shape(1); RgbOf then repeats
    // the check for each array with its own label.
    const py::array fa = ByteArray(from, "from_");
    if (fa.ndim() != 3 || fa.shape(2) != 3)
        throw py::value_error(
            "from_ must be an H x W x 3 RGB array or a tuple of three planes (y, u, v), got an array of shape " +
            ShapeText(fa));
    const bool full = row.flag == ERASEFX_FLAG_444;
    const Geometry g = GeometryOf(fa.shape(0), fa.shape(1), full);
    if (IsPlanes(to)) throw py::type_error("to must be given in the same form as from_: an H x W x 3 RGB array");
    const Rgb f = RgbOf(from, "from_", g.h, g.w, false);
    const Rgb t = RgbOf(to, "to", g.h, g.w, false);
    py::array result;
    if (outObj.is_none()) {
        result = py::array_t<uint8_t>({g.h, g.w, py::ssize_t(3)});
    } else {
        if (IsPlanes(outObj)) throw py::type_error("out must be given in the same form as from_: an H x W x 3 RGB array");
        result = py::reinterpret_borrow<py::array>(ByteArray(outObj, "out"));
    }
    // A new array and the caller's both pass through here; for the caller's this is where size,
    // strides and writeability are checked.
    const Rgb o = RgbOf(result, "out", g.h, g.w, true);
    if (Overlap(SpanOf(o, g.h, g.w), SpanOf(f, g.h, g.w)) || Overlap(SpanOf(o, g.h, g.w), SpanOf(t, g.h, g.w)))
        throw py::value_error("out must not share memory with from_ or to");
    {
        py::gil_scoped_release release;
        // One matrix, chosen by the luma height, serves both directions, so the way back to RGB
        // matches the way in.
        const host::Matrix m = host::MatrixForHeight(int(g.h));
        const size_t ySize = size_t(g.h * g.w), cSize = size_t(g.ch * g.cw);
        // One block holds the nine planes of the three frames. A 4 x 6 frame in 4:2:0 has ySize 24
        // and cSize 6, so 36 bytes a frame and 108 in all; the extra byte keeps the size above
        // zero for an empty frame.
        std::unique_ptr<uint8_t[]> mem(new uint8_t[3 * (ySize + 2 * cSize) + 1]);
        uint8_t *next = mem.get();
        // Each call cuts the next three planes off the block and moves `next` on. The block is
        // sized for exactly three calls.
        auto frame = [&](TransFrame &fr) {
            fr = TransFrame{};
            fr.yPlane = next, next += ySize;
            fr.uPlane = next, next += cSize;
            fr.vPlane = next, next += cSize;
            fr.width = int32_t(g.w);
            fr.height = int32_t(g.h);
            fr.yPitch = int32_t(g.w);
            fr.uPitch = fr.vPitch = int32_t(g.cw);
        };
        TransFrame ff, tf, of;
        frame(ff);
        frame(tf);
        frame(of);
        for (auto [rgb, fr] : {std::pair{&f, &ff}, std::pair{&t, &tf}})
            host::RgbToYuv(rgb->data, rgb->pitch, 3, fr->yPlane, fr->yPitch, fr->uPlane, fr->uPitch, fr->vPlane,
                           fr->vPitch, int(g.w), int(g.h), full, m);
        row.proc(&of, &ff, &tf, &p);
        // Writes straight into the result with its own row pitch, so a padded `out` needs no copy
        // afterwards.
        host::YuvToRgb(of.yPlane, of.yPitch, of.uPlane, of.uPitch, of.vPlane, of.vPitch, o.data, o.pitch, 3, int(g.w),
                       int(g.h), full, m);
    }
    return py::make_tuple(result, Shaped(row, p));
}

py::tuple Apply(const py::handle &name, const py::handle &from, const py::handle &to, double position,
                double duration, const py::object &out) {
    // The name is resolved and the progress checked before any frame is looked at, so those errors
    // come first.
    const TransInfo &row = *FindRow(name);
    TransProgress p = ProgressOf(position, duration);
    if (IsPlanes(from)) return ApplyPlanes(row, from, to, p, out);
    if (py::isinstance<py::array>(from)) return ApplyRgb(row, from, to, p, out);
    throw py::type_error("from_ must be a tuple of three uint8 planes (y, u, v) or an H x W x 3 uint8 RGB array, not " +
                         TypeName(from));
}

// The colour code of apply's RGB form on its own: RGB to three packed planes.
py::tuple RgbToPlanes(const py::handle &obj, bool full) {
    const py::array a = ByteArray(obj, "rgb");
    if (a.ndim() != 3 || a.shape(2) != 3) throw py::value_error("rgb must be an H x W x 3 array, got shape " + ShapeText(a));
    const Geometry g = GeometryOf(a.shape(0), a.shape(1), full);
    const Rgb r = RgbOf(obj, "rgb", g.h, g.w, false);
    // The arrays are created, and their pointers taken, before the GIL is released, since both
    // steps use Python objects.
    py::array_t<uint8_t> y({g.h, g.w}), u({g.ch, g.cw}), v({g.ch, g.cw});
    uint8_t *yp = y.mutable_data(), *up = u.mutable_data(), *vp = v.mutable_data();
    {
        py::gil_scoped_release release;
        host::RgbToYuv(r.data, r.pitch, 3, yp, g.w, up, g.cw, vp, g.cw, int(g.w), int(g.h), full,
                       host::MatrixForHeight(int(g.h)));
    }
    return py::make_tuple(y, u, v);
}

// Three planes (any row strides) back to a new H x W x 3 RGB array.
py::array PlanesToRgb(const py::handle &obj, bool full) {
    if (!IsPlanes(obj)) throw py::type_error("planes must be a tuple of three uint8 planes (y, u, v)");
    const py::array y = LumaOf(obj, "planes");
    const Geometry g = GeometryOf(y.shape(0), y.shape(1), full);
    TransInfo shape{};
    shape.flag = full ? ERASEFX_FLAG_444 : ERASEFX_FLAG_420;
    std::strcpy(shape.name, full ? "4:4:4 planes" : "4:2:0 planes");
    Plane pl[3];
    PlanesOf(obj, "planes", g, shape, false, pl);
    py::array_t<uint8_t> rgb({g.h, g.w, py::ssize_t(3)});
    uint8_t *out = rgb.mutable_data();
    {
        py::gil_scoped_release release;
        // Takes `user` and `userPitch` directly, without Prepare: the conversion accepts a pitch
        // for each plane, so no packed copy is needed and `data` stays null.
        host::YuvToRgb(pl[0].user, pl[0].userPitch, pl[1].user, pl[1].userPitch, pl[2].user, pl[2].userPitch, out,
                       3 * g.w, 3, int(g.w), int(g.h), full, host::MatrixForHeight(int(g.h)));
    }
    return rgb;
}

py::list Catalogue() {
    py::list rows;
    for (int32_t i = 0; i < GetTransCount(); ++i) {
        const TransInfo *row = GetTransInfo(i);
        // Read with the same index as GetTransInfo, so both tables must keep the same row order.
        const efx::TransitionFacts &facts = efx::kTransitions[i];
        const char *curve = CurveName(facts.shaping);
        // The order of the fields is the interface to the Python side and must match the tuple
        // described where `catalogue` is registered.
        rows.append(py::make_tuple(std::string(row->name), int(i), int(row->flag), curve != nullptr,
                                   curve ? py::object(py::str(curve)) : py::object(py::none()),
                                   std::string(facts.description)));
    }
    return rows;
}

std::string LibraryPath() {
    Dl_info info{};
    // dladdr finds the loaded object that contains the function's address. If the lookup fails or
    // gives no name, the result is an empty string, not an error.
    if (dladdr(reinterpret_cast<void *>(&GetTransInfo), &info) && info.dli_fname) return info.dli_fname;
    return "";
}

}  // namespace

// The name here must equal the extension's file name without its suffix, because Python's import
// looks for the matching init function.
PYBIND11_MODULE(_erasefx, m) {
    m.doc() = "Native part of erasefx: the plug-in's catalogue and one call of a transition on numpy frames.";
    m.def("catalogue", &Catalogue,
          "Rows of the plug-in's catalogue as tuples (name, row, flag, shapes, curve, description).");
    // The trailing underscore in from_ is needed because `from` is a Python keyword. `out` follows
    // kw_only, so it can only be given by name.
    m.def("apply", &Apply, py::arg("name"), py::arg("from_"), py::arg("to"), py::arg("position"),
          py::arg("duration") = 1.0, py::kw_only(), py::arg("out") = py::none(),
          "Renders one frame; see erasefx.apply.");
    m.def("rgb_to_yuv", &RgbToPlanes, py::arg("rgb"), py::arg("full_chroma") = false,
          "RGB (H x W x 3 uint8) to video-range planes (y, u, v); see erasefx.rgb_to_yuv.");
    m.def("yuv_to_rgb", &PlanesToRgb, py::arg("planes"), py::arg("full_chroma") = false,
          "Video-range planes (y, u, v) to RGB; see erasefx.yuv_to_rgb.");
    m.def("library_path", &LibraryPath, "The file name of the loaded plug-in library.");
    m.attr("TYPE") = std::string(GetTransType());
}
