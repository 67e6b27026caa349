from typing import NamedTuple, Optional, Sequence, SupportsIndex, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

Plane = npt.NDArray[np.uint8]
Planes = Tuple[Plane, Plane, Plane]
Rgb = npt.NDArray[np.uint8]

class Transition(NamedTuple):
    name: str
    row: int
    flag: int
    shapes: bool
    curve: Optional[str]
    description: str

def transitions() -> list[Transition]: ...
@overload
def apply(
    name: Union[str, SupportsIndex],
    from_: Union[Planes, Sequence[Plane]],
    to: Union[Planes, Sequence[Plane]],
    position: float,
    duration: float = ...,
    *,
    out: Optional[Union[Planes, Sequence[Plane]]] = ...,
) -> Tuple[Planes, Optional[float]]: ...
@overload
def apply(
    name: Union[str, SupportsIndex],
    from_: Rgb,
    to: Rgb,
    position: float,
    duration: float = ...,
    *,
    out: Optional[Rgb] = ...,
) -> Tuple[Rgb, Optional[float]]: ...
def rgb_to_yuv(rgb: Rgb, *, full_chroma: bool = ...) -> Planes: ...
def yuv_to_rgb(planes: Union[Planes, Sequence[Plane]], *, full_chroma: bool = ...) -> Rgb: ...
def library_path() -> str: ...
