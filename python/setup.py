"""Builds mirk._core against a shared build of the mirk library.

MIRK_BUILD_DIR names a CMake build folder of this repository configured
with -DBUILD_SHARED_LIBS=ON, such as build/shared, which scripts/install-check
makes (a relative path is taken from the repository's root): its
libmirk.so and libmirk_onnx.a are linked, and the headers come from the
repository. Without it, CMake builds those two targets once into
python/build/mirk-lib. The shared library is copied beside the module, which
finds it there, so the installed package depends on no build folder.
"""

import os
import re
import shutil
import subprocess

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SONAME = "libmirk.so.0"


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(mirk VERSION ([0-9.]+)", f.read()).group(1)


def library_build():
    folder = os.environ.get("MIRK_BUILD_DIR")
    if folder:
        # pip builds in the package's folder: a relative path is taken from
        # the repository's root.
        folder = os.path.join(ROOT, folder)
        for name in ("libmirk.so", "libmirk_onnx.a"):
            if not os.path.exists(os.path.join(folder, name)):
                raise SystemExit(f"MIRK_BUILD_DIR={folder} holds no {name}: "
                                 "configure it with -DBUILD_SHARED_LIBS=ON and build it")
        return folder
    folder = os.path.join(HERE, "build", "mirk-lib")
    subprocess.check_call(["cmake", "-S", ROOT, "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
                           "-DBUILD_SHARED_LIBS=ON", "-DMIRK_TESTS=OFF", "-DMIRK_CLI=OFF",
                           "-DMIRK_INSTALL=OFF"])
    subprocess.check_call(["cmake", "--build", folder, "--target", "mirk", "mirk_onnx"])
    return folder


class BuildWithLibrary(build_ext):
    def run(self):
        # Rebuilt every time: the module's sources are not all there is, the
        # library's headers compile into it too.
        self.force = True
        folder = library_build()
        for ext in self.extensions:
            ext.library_dirs.append(folder)
            ext.extra_objects.append(os.path.join(folder, "libmirk_onnx.a"))
        super().run()
        # Beside the module, where its run path ($ORIGIN) points.
        target = os.path.dirname(self.get_ext_fullpath("mirk._core"))
        shutil.copyfile(os.path.realpath(os.path.join(folder, "libmirk.so")),
                        os.path.join(target, SONAME))


core = Pybind11Extension(
    "mirk._core",
    sorted(os.path.join("src", name) for name in os.listdir(os.path.join(HERE, "src"))
           if name.endswith(".cpp")),
    cxx_std=20,
    include_dirs=[ROOT],
    libraries=["mirk"],
    runtime_library_dirs=["$ORIGIN"],
    # As the library computes: no fused multiply-add in its inline arithmetic.
    extra_compile_args=["-ffp-contract=off"],
)

setup(
    name="mirk",
    version=project_version(),
    description="Fuzzy neural networks of the Mirk model: numpy recall and scikit-learn estimators",
    packages=["mirk"],
    ext_modules=[core],
    cmdclass={"build_ext": BuildWithLibrary},
    python_requires=">=3.9",
    install_requires=["numpy", "scikit-learn"],
    zip_safe=False,
)
