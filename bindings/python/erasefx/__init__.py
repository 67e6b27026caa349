"""erasefx: sixteen picture transitions on numpy frames.

The transitions are the plug-in's own procedures, read through its
``GetTransInfo`` entry point; this module only checks and converts frames.

>>> import numpy as np, erasefx
>>> a = np.zeros((1080, 1920, 3), np.uint8); b = np.full_like(a, 255)
>>> frame, _ = erasefx.apply("erase", a, b, 0.5)
"""

from typing import NamedTuple, Optional

from . import _erasefx

__all__ = ["Transition", "transitions", "apply", "rgb_to_yuv", "yuv_to_rgb", "library_path"]


class Transition(NamedTuple):
    """One row of the catalogue."""

    name: str
    """The catalogue name, e.g. ``"erase"`` or ``"4Triangle"``."""
    row: int
    """The row number; ``apply`` accepts it in place of the name."""
    flag: int
    """0: 4:2:0 frames; 1: three full-size planes (4:4:4)."""
    shapes: bool
    """Whether the transition reshapes its position with an easing curve and
    writes the shaped value back (``apply`` returns it)."""
    curve: Optional[str]
    """The shaping curve: ``"SineThenSmooth"``, ``"Smooth"``, ``"Bounce"`` or None."""
    description: str
    """One line on what the transition looks like."""


def transitions():
    """The catalogue: one :class:`Transition` per row, in row order."""
    return [Transition(*row) for row in _erasefx.catalogue()]


def apply(name, from_, to, position, duration=1.0, *, out=None):
    """Renders one frame of a transition from ``from_`` to ``to``.

    ``name`` is a catalogue name (exact, or ignoring case) or a row number.
    ``position`` runs from 0 (``from_``) to ``duration`` (``to``); only their
    ratio matters. Both must be finite and ``duration`` above 0; a position
    outside 0 ... duration is drawn as the nearer end.

    Frames come in one of two forms, the same for ``from_``, ``to`` and
    ``out``, all of one size:

    * three ``uint8`` planes ``(y, u, v)``: y is H x W; u and v are
      ``((H + 1) // 2, (W + 1) // 2)`` (4:2:0, video range), or H x W for
      roll_right_top (flag 1), which needs three full-size planes. Columns
      must be contiguous; rows may have any stride, so views of a larger
      buffer work (planes whose row stride differs from their width are
      copied to packed memory and back, since the library moves whole rows);
    * one ``H x W x 3`` ``uint8`` RGB array, converted to video-range YUV
      (BT.709 from 720 rows, BT.601 below) and back with the colour code the
      command-line host uses.

    ``out`` (optional) receives the frame; it must not share memory with
    ``from_`` or ``to``. Without it a new frame is returned.

    Returns ``(frame, shaped)``: the frame in the form given, and for the six
    transitions that reshape their position (blind, Triangle2, Triangle3,
    turn, roll_right_top, wind) the shaped position they wrote back, else
    None. The GIL is released while the frame is drawn, so threads rendering
    different frames run in parallel.

    Raises TypeError for frames that are not uint8 numpy arrays or not of one
    form, ValueError for wrong shapes, sizes that differ, a 4:2:0 frame given
    to roll_right_top, non-contiguous columns, read-only or overlapping
    ``out``, positions that are not finite and unknown names.
    """
    if isinstance(position, bool) or not isinstance(position, (int, float)) and not hasattr(position, "__float__"):
        raise TypeError(f"position must be a real number, not {type(position).__name__}")
    if isinstance(duration, bool) or not isinstance(duration, (int, float)) and not hasattr(duration, "__float__"):
        raise TypeError(f"duration must be a real number, not {type(duration).__name__}")
    return _erasefx.apply(name, from_, to, float(position), float(duration), out=out)


def rgb_to_yuv(rgb, *, full_chroma=False):
    """Converts an H x W x 3 ``uint8`` RGB array to video-range planes
    ``(y, u, v)`` as ``apply`` does: BT.709 from 720 rows, BT.601 below; 4:2:0
    (each chroma sample from its 2 x 2 block) or, with ``full_chroma``, 4:4:4."""
    return _erasefx.rgb_to_yuv(rgb, bool(full_chroma))


def yuv_to_rgb(planes, *, full_chroma=False):
    """Converts video-range planes ``(y, u, v)`` (4:2:0, or 4:4:4 with
    ``full_chroma``) to a new H x W x 3 ``uint8`` RGB array, as ``apply`` does."""
    return _erasefx.yuv_to_rgb(planes, bool(full_chroma))


def library_path():
    """The file name of the plug-in library the module calls."""
    return _erasefx.library_path()
