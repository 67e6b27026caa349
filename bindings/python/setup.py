"""Builds the native part of erasefx with the project's own CMake build (two
folders up) and packs it with the plug-in library it links, found beside it
at run time."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(erasefx VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package_dir = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DERASEFX_BUILD_PYTHON=ON", "-DERASEFX_BUILD_TESTS=OFF", "-DERASEFX_BUILD_TOOLS=OFF",
            "-DERASEFX_BUILD_BENCH=OFF", "-DERASEFX_BUILD_FREI0R=OFF", f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:
            import pybind11

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # pybind11-dev's CMake package is found on its own
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(build), "--target", "erasefx_python", "-j", jobs], check=True)
        subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", str(package_dir.parent)],
                       check=True)


setup(
    version=project_version(),
    packages=["erasefx"],
    package_data={"erasefx": ["*.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("erasefx._erasefx")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
