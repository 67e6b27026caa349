/*
 * erasefx — sixteen picture transitions behind a small C plug-in interface.
 *
 * A host loads the library, reads its catalogue once through the three entry
 * points below, and then, for every output frame of a transition, calls the
 * chosen row's `proc` with three frames (`out`, `from`, `to`) and a progress
 * record. The library keeps no state, allocates nothing, starts no threads,
 * opens no files and reports no errors.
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
 * concurrent calls of the six transitions that rewrite `position` (see
 * TransProgress) do not share a progress record. `from` and `to` are only
 * read and may be shared freely.
 */
#ifndef ERASEFX_ERASEFX_H
#define ERASEFX_ERASEFX_H

#include <stdint.h>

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
 * 4:2:0 frames (catalogue rows with flag 0): luma sample (i, j) lies at byte
 * i*yPitch + j of yPlane; each chroma plane has (height+1)/2 rows of
 * (width+1)/2 samples, sample (r, c) at byte r*uPitch + c. The chroma sample
 * (i/2, j/2) covers luma sample (i, j).
 *
 * Full-resolution frames (the row with flag 1): all three planes have height
 * rows of width samples, sample (i, j) at byte i*yPitch + j of each plane.
 *
 * Samples are video range: black is luma 16 with chroma 128. The transitions
 * read the geometry (width, height, pitches) of `out` only and address the
 * planes of `from` and `to` with it; the host words are never touched. */
typedef struct TransFrame {
    uint32_t hostWord0;
    uint8_t *yPlane;
    uint8_t *uPlane;
    uint8_t *vPlane;
    uint32_t hostWord1;
    int32_t width;  /* luma samples per row */
    int32_t height; /* luma rows */
    int32_t yPitch; /* bytes from one luma row to the next, >= width */
    int32_t uPitch; /* bytes from one chroma row to the next, both chroma planes */
    int32_t vPitch; /* read by roll only: every other access to the second
                     * chroma plane uses uPitch, so a frame whose vPitch
                     * differs allocates that plane with (height + 1)/2 rows
                     * of the larger of the two */
} TransFrame;

/* The host's progress record. duration > 0 and 0 <= position <= duration; only
 * their ratio matters. blind, Triangle2, Triangle3, turn, roll_right_top and
 * wind reshape `position` with an easing curve and store the shaped value back
 * before drawing, so a host that reuses one record sets `position` afresh
 * before every call. The host data is never read or written. */
typedef struct TransProgress {
    uint8_t hostData[64];
    double duration;
    double position;
} TransProgress;

/* Renders one in-between frame into `out`.
 *
 * Called by the host, synchronously, once per output frame. Reads the
 * geometry and planes of `out` only where it has written them in the same
 * call, the planes of `from` and `to` with `out`'s geometry, and `duration`
 * and `position`. Writes the planes of `out` (within rows x pitch of each
 * plane) and, for the six shaping transitions, `position`. At position 0 the
 * result is `from`, at position == duration it is `to`, up to each
 * transition's documented edge details. Nothing is returned or reported.
 *
 * Outside the contract a procedure still returns, never reads or writes
 * outside rows x pitch of any plane, and draws a defined picture:
 *   duration <= 0, NaN or infinite   the end state (as duration 1, position 1)
 *   position NaN                     as position 0
 *   position < 0 / > duration        as 0 / as duration (clamped)
 *   duration > 2^512                 duration and position scaled by 2^-256
 *                                    (exact; same fractions, no overflow)
 *   width or height <= 0             nothing drawn, planes untouched (may be
 *                                    null); write-back still done
 *   a pitch below its row            drop, blind, wind, and the whole-frame
 *   (yPitch < width, 4:2:0 uPitch    copies of Triangle2/Triangle3: pitch-wide
 *   < (width + 1)/2, or <= 0)        rows as usual (none for a pitch <= 0);
 *                                    all other drawing is skipped
 * The six shaping transitions always store a finite position back. Not
 * detected, and so the host's to avoid: null record pointers, `from`/`to`
 * smaller than `out`, 4:2:0 frames for the flag-1 row, and `out` sharing or
 * overlapping planes with `from` or `to`. README has the full table. */
typedef void(ERASEFX_CALL *TransProc)(TransFrame *out, const TransFrame *from,
                                      const TransFrame *to, TransProgress *progress);

/* One catalogue row. */
typedef struct TransInfo {
    int32_t flag;  /* 1: full-resolution chroma frames; 0: 4:2:0 frames */
    char name[64]; /* NUL-terminated, NUL-padded */
    TransProc proc;
    int32_t reserved; /* always 0 */
} TransInfo;

/* Ordinal 1. The constant string "erase type", valid while the library is
 * loaded. No side effects; any thread, any time. Never null. */
ERASEFX_API const char *GetTransType(void);

/* Ordinal 2. The number of catalogue rows: 16. No side effects. */
ERASEFX_API int32_t GetTransCount(void);

/* Ordinal 3. Row `index` of the catalogue for 0 <= index < 16, the same
 * pointer on every call, valid while the library is loaded; null for every
 * other index. The rows are constant: the host must not write them. */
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
ERASEFX_STATIC_ASSERT(offsetof(TransProgress, duration) == 64, "duration at 64");
ERASEFX_STATIC_ASSERT(offsetof(TransProgress, position) == 72, "position at 72");
ERASEFX_STATIC_ASSERT(sizeof(TransProgress) == 80, "TransProgress is 80 bytes");

#endif /* ERASEFX_ERASEFX_H */
