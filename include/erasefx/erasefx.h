/*
 * erasefx — picture transitions behind a small C plug-in interface.
 *
 * A host loads the library, reads its catalogue once through the three entry
 * points below, and then, for every output frame of a transition, calls the
 * chosen row's `proc` with three frames (`out`, `from`, `to`) and a progress
 * record. The library keeps no state, allocates nothing, starts no threads,
 * opens no files and reports no errors.
 *
 * Who does what
 * -------------
 *   host     loads the library, calls GetTransType, GetTransCount and
 *            GetTransInfo (any order, any number of times), allocates every
 *            frame and progress record, fills `from`, `to` and the geometry of
 *            `out`, sets duration and position before every call;
 *   library  reads the catalogue rows it owns, and inside `proc` reads
 *            `from`, `to` and the record and writes `out` (and, for the
 *            shaping rows, `position`). Nothing else, and nothing after the
 *            call returns.
 *
 * The host contract and what the library does outside it: docs/contract.md.
 *
 * Layout of the records
 * ---------------------
 * On 32-bit Windows (the platform the interface was designed for) the byte
 * offsets are fixed and checked below:
 *
 *   TransInfo      76 bytes: flag @0, name[64] @4, proc @68, reserved @72
 *   TransFrame     40 bytes: host word @0, yPlane @4, uPlane @8, vPlane @12,
 *                  host word @16, width @20, height @24, yPitch @28,
 *                  uPitch @32, vPitch @36
 *   TransProgress  80 bytes: host data [0, 64), duration @64, position @72
 *
 * On 64-bit builds the field order and the widths of the non-pointer fields
 * stay (the two host words remain 32-bit) and the compiler's natural
 * alignment applies:
 *
 *   TransInfo      88 bytes: flag @0, name @4, proc @72, reserved @80
 *   TransFrame     56 bytes: host word @0, yPlane @8, uPlane @16, vPlane @24,
 *                  host word @32, width @36, height @40, yPitch @44,
 *                  uPitch @48, vPitch @52
 *   TransProgress  80 bytes: unchanged
 *
 * Calling conventions
 * -------------------
 * On 32-bit Windows `GetTransInfo` and every `TransProc` use __stdcall (the
 * callee removes 4 and 16 bytes of arguments); `GetTransType` and
 * `GetTransCount` take no arguments. The DLL exports the three functions by
 * undecorated name with ordinals 1, 2 and 3. Elsewhere every function uses the
 * platform's plain C convention.
 *
 * Threads
 * -------
 * Every entry point and procedure may run on any thread, concurrently with
 * any other call, provided concurrent calls do not share an `out` frame, and
 * concurrent calls of the shaping transitions (those that rewrite `position`,
 * see TransProgress) do not share a progress record. `from` and `to` are only
 * read and may be shared freely. The library takes no lock and keeps nothing
 * between calls, so a call never waits for another.
 */
#ifndef ERASEFX_ERASEFX_H
#define ERASEFX_ERASEFX_H

#include <stdint.h>

/* The library's version; the build's project version is the same number. */
#define ERASEFX_VERSION_MAJOR 0
#define ERASEFX_VERSION_MINOR 1
#define ERASEFX_VERSION_PATCH 0

/* Values of TransInfo.flag: the chroma layout a row's frames must have. */
#define ERASEFX_FLAG_420 0 /* chroma planes at half width and half height */
#define ERASEFX_FLAG_444 1 /* three planes at full resolution, all with yPitch */

#if defined(_WIN32) && !defined(_WIN64)
#define ERASEFX_CALL __stdcall
#else
#define ERASEFX_CALL
#endif

/* The Windows DLL exports through its module-definition file, which keeps the
 * names undecorated; elsewhere symbols are hidden unless marked. */
#if defined(_WIN32)
#define ERASEFX_API
#else
#define ERASEFX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One 8-bit planar picture as the host passes it.
 *
 * Set by: the host, for all three frames of a call, before the call; the
 * library never writes a field of any TransFrame (only the bytes of out's
 * planes). Read by: the procedure, during the call only; it keeps no pointer.
 *
 * ERASEFX_FLAG_420 frames: luma sample (i, j) lies at byte i*yPitch + j of
 * yPlane; each chroma plane has (height+1)/2 rows of (width+1)/2 samples,
 * sample (r, c) at byte r*uPitch + c. The chroma sample (i/2, j/2) covers
 * luma sample (i, j).
 *
 * ERASEFX_FLAG_444 frames: all three planes have height rows of width
 * samples, sample (i, j) at byte i*yPitch + j of each plane.
 *
 * Samples are video range: black is luma 16 with chroma 128. The transitions
 * read the geometry (width, height, pitches) of `out` only and address the
 * planes of `from` and `to` with it (TrCirque alone also reads from's width
 * and height, and draws only inside both frames). */
typedef struct TransFrame {
    uint32_t hostWord0; /* the host's own; never read or written */
    uint8_t *yPlane;    /* luma, height rows of yPitch bytes; written in `out` only */
    uint8_t *uPlane;    /* first chroma plane (Cb), rows of uPitch bytes (yPitch for flag 444) */
    uint8_t *vPlane;    /* second chroma plane (Cr), addressed with uPitch (see vPitch) */
    uint32_t hostWord1; /* the host's own; never read or written */
    int32_t width;      /* luma samples per row; <= 0 draws nothing */
    int32_t height;     /* luma rows; <= 0 draws nothing */
    int32_t yPitch;     /* bytes from one luma row to the next, >= width */
    int32_t uPitch;     /* bytes from one chroma row to the next, both chroma
                         * planes; not read for ERASEFX_FLAG_444 frames */
    int32_t vPitch;     /* read by roll only: every other access to the second
                         * chroma plane uses uPitch, so a frame whose vPitch
                         * differs allocates that plane with (height + 1)/2 rows
                         * of the larger of the two */
} TransFrame;

/* The host's progress record: how far the transition has run.
 *
 * Set by: the host, before every call (duration > 0 and 0 <= position <=
 * duration; only their ratio matters, in any unit). Read by: the procedure,
 * at the start of the call. Written by: the shaping rows only (blind,
 * Triangle2, Triangle3, turn, roll_right_top and wind: the rows whose shaping
 * column in the catalogue list is not None), which reshape `position` with an
 * easing curve and store the shaped value back before drawing, always finite
 * and in the record's own unit. A host that reuses one record sets `position`
 * afresh before every call, and never shares one record between concurrent
 * calls of a shaping row. */
typedef struct TransProgress {
    uint8_t hostData[64]; /* the host's own; never read or written */
    double duration;      /* length of the transition; never written */
    double position;      /* time into it; rewritten by the shaping rows */
} TransProgress;

/* Renders one in-between frame into `out`.
 *
 * Called by: the host, synchronously, once per output frame, on any thread.
 * Reads: the geometry of `out`; the planes of `from` and `to` with `out`'s
 * geometry; `out`'s planes only where it has written them in the same call;
 * `duration` and `position`. Writes: the planes of `out` (within rows x pitch
 * of each plane) and, for the shaping rows, `position`. At position 0 the
 * result is `from`, at position == duration it is `to`, up to each
 * transition's documented edge details. Returns nothing and reports nothing.
 *
 * Outside the contract a procedure still returns, never reads or writes
 * outside rows x pitch of any plane, and draws a defined picture (duration
 * <= 0 or not finite: the end state; position NaN or out of range: clamped;
 * empty frames or pitches below their rows: nothing drawn, write-back still
 * done); docs/contract.md has every case. Not detected, and so the host's to
 * avoid: null pointers, `from`/`to` smaller than `out`, 4:2:0 frames for an
 * ERASEFX_FLAG_444 row, and `out` sharing or overlapping planes with `from`
 * or `to`. */
typedef void(ERASEFX_CALL *TransProc)(TransFrame *out, const TransFrame *from,
                                      const TransFrame *to, TransProgress *progress);

/* One catalogue row. Set by: the library, once, at load; constant while it
 * is loaded. Read by: the host, any number of times from any thread; the
 * host never writes a row. */
typedef struct TransInfo {
    int32_t flag;     /* ERASEFX_FLAG_420 or ERASEFX_FLAG_444: the frames `proc` takes */
    char name[64];    /* NUL-terminated, NUL-padded; unique in the catalogue */
    TransProc proc;   /* never null */
    int32_t reserved; /* always 0 */
} TransInfo;

/* Ordinal 1. The constant string "erase type", which a host checks to know
 * the library speaks this interface. Valid while the library is loaded, never
 * null. No side effects; any thread, any time, also before the others. */
ERASEFX_API const char *GetTransType(void);

/* Ordinal 2. The number of catalogue rows, the same on every call. No side
 * effects; any thread, any time. */
ERASEFX_API int32_t GetTransCount(void);

/* Ordinal 3. Row `index` of the catalogue for 0 <= index < GetTransCount():
 * the same pointer on every call, rows consecutive in memory, valid while the
 * library is loaded; null for every other index. A row keeps its index in
 * every release. No side effects; any thread, any time. */
ERASEFX_API const TransInfo *ERASEFX_CALL GetTransInfo(int32_t index);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define ERASEFX_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define ERASEFX_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#include <stddef.h>

#if defined(_WIN32) && !defined(_WIN64)
ERASEFX_STATIC_ASSERT(sizeof(TransInfo) == 76, "TransInfo is 76 bytes");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, name) == 4, "TransInfo.name at 4");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, proc) == 68, "TransInfo.proc at 68");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, reserved) == 72, "TransInfo.reserved at 72");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, yPlane) == 4, "TransFrame.yPlane at 4");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, uPlane) == 8, "TransFrame.uPlane at 8");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, vPlane) == 12, "TransFrame.vPlane at 12");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, width) == 20, "TransFrame.width at 20");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, height) == 24, "TransFrame.height at 24");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, yPitch) == 28, "TransFrame.yPitch at 28");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, uPitch) == 32, "TransFrame.uPitch at 32");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, vPitch) == 36, "TransFrame.vPitch at 36");
ERASEFX_STATIC_ASSERT(sizeof(TransFrame) == 40, "TransFrame is 40 bytes");
#endif
/* 64-bit record layout: Windows x64 (erasefx.dll of the win64 build) and the
 * 64-bit native builds share it; 8-byte pointers on natural alignment. */
#if defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8)
ERASEFX_STATIC_ASSERT(sizeof(TransInfo) == 88, "TransInfo is 88 bytes on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, name) == 4, "TransInfo.name at 4 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, proc) == 72, "TransInfo.proc at 72 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransInfo, reserved) == 80, "TransInfo.reserved at 80 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, yPlane) == 8, "TransFrame.yPlane at 8 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, uPlane) == 16, "TransFrame.uPlane at 16 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, vPlane) == 24, "TransFrame.vPlane at 24 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, hostWord1) == 32, "TransFrame.hostWord1 at 32 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, width) == 36, "TransFrame.width at 36 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, height) == 40, "TransFrame.height at 40 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, yPitch) == 44, "TransFrame.yPitch at 44 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, uPitch) == 48, "TransFrame.uPitch at 48 on 64-bit targets");
ERASEFX_STATIC_ASSERT(offsetof(TransFrame, vPitch) == 52, "TransFrame.vPitch at 52 on 64-bit targets");
ERASEFX_STATIC_ASSERT(sizeof(TransFrame) == 56, "TransFrame is 56 bytes on 64-bit targets");
#endif /* 64-bit record layout */
ERASEFX_STATIC_ASSERT(offsetof(TransProgress, duration) == 64, "duration at 64");
ERASEFX_STATIC_ASSERT(offsetof(TransProgress, position) == 72, "position at 72");
ERASEFX_STATIC_ASSERT(sizeof(TransProgress) == 80, "TransProgress is 80 bytes");

#endif /* ERASEFX_ERASEFX_H */
