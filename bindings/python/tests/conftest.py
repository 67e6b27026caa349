"""Shared fixtures: the native library called directly through ctypes, as the
reference the module's output must equal, and random frames."""

import ctypes
import os

import numpy as np
import pytest

import erasefx


class TransFrame(ctypes.Structure):
    _fields_ = [
        ("hostWord0", ctypes.c_uint32),
        ("yPlane", ctypes.c_void_p),
        ("uPlane", ctypes.c_void_p),
        ("vPlane", ctypes.c_void_p),
        ("hostWord1", ctypes.c_uint32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("yPitch", ctypes.c_int32),
        ("uPitch", ctypes.c_int32),
        ("vPitch", ctypes.c_int32),
    ]


class TransProgress(ctypes.Structure):
    _fields_ = [("hostData", ctypes.c_uint8 * 64), ("duration", ctypes.c_double), ("position", ctypes.c_double)]


TransProc = ctypes.CFUNCTYPE(
    None, ctypes.POINTER(TransFrame), ctypes.POINTER(TransFrame), ctypes.POINTER(TransFrame),
    ctypes.POINTER(TransProgress))


class TransInfo(ctypes.Structure):
    _fields_ = [("flag", ctypes.c_int32), ("name", ctypes.c_char * 64), ("proc", TransProc),
                ("reserved", ctypes.c_int32)]


class Native:
    """The plug-in called through its three entry points, with packed planes."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.GetTransCount.restype = ctypes.c_int32
        self.lib.GetTransInfo.restype = ctypes.POINTER(TransInfo)
        self.lib.GetTransInfo.argtypes = [ctypes.c_int32]
        self.count = self.lib.GetTransCount()

    def row(self, index):
        return self.lib.GetTransInfo(index).contents

    def apply(self, index, from_, to, position, duration=1.0, out=None):
        """Renders into copies of `out` (zeros if None); returns (planes, position)."""
        from_ = [np.ascontiguousarray(p) for p in from_]
        to = [np.ascontiguousarray(p) for p in to]
        out = [np.zeros_like(p) for p in from_] if out is None else [np.array(p, copy=True) for p in out]

        def frame(planes):
            f = TransFrame()
            f.yPlane, f.uPlane, f.vPlane = (p.ctypes.data for p in planes)
            f.height, f.width = planes[0].shape
            f.yPitch = planes[0].shape[1]
            f.uPitch = f.vPitch = planes[1].shape[1]
            return f

        fo, ff, ft = frame(out), frame(from_), frame(to)
        p = TransProgress()
        p.duration = duration
        p.position = position
        self.row(index).proc(ctypes.byref(fo), ctypes.byref(ff), ctypes.byref(ft), ctypes.byref(p))
        return tuple(out), p.position


@pytest.fixture(scope="session")
def native():
    return Native(os.environ.get("ERASEFX_LIBRARY") or erasefx.library_path())


def random_planes(rng, h, w, full):
    ch, cw = (h, w) if full else ((h + 1) // 2, (w + 1) // 2)
    return (rng.integers(0, 256, (h, w), dtype=np.uint8), rng.integers(0, 256, (ch, cw), dtype=np.uint8),
            rng.integers(0, 256, (ch, cw), dtype=np.uint8))
