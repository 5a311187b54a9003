"""Fuzzy neural networks of the Mirk model from Python.

- Network, load_network(path): a network file's network, with recall of
  numpy rows through the library's block recall, its structure, weights and
  rules.
- MirkRegressor, MirkClassifier: scikit-learn estimators that train such
  networks; load(path) reads one saved with save() back.
"""

import os

from ._core import Network
from ._estimators import MirkClassifier, MirkRegressor, load

__all__ = ["Network", "load_network", "MirkRegressor", "MirkClassifier", "load"]


def load_network(path):
    """The Mirk network of a network file (OSError when the file cannot be
    read or breaks its format, naming the file and the line; ValueError for
    a network of another type)."""
    return Network.load(os.fspath(path))
