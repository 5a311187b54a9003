import os
import pathlib

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
TEST_DATA = ROOT / "tests" / "data"

# Hyperparameters that train in a few milliseconds.
FAST = dict(shape="3:6:3", epochs=60, random_state=0)


def read_data_set(path):
    """Inputs and expected outputs of a data set file's rows."""
    text = pathlib.Path(path).read_text()
    inputs = int(text.split("[Inputs = ")[1].split("]")[0])
    block = text.split("[Data]")[1].split("[~Data]")[0]
    rows = np.array([[float(v) for v in line.split()] for line in block.strip().splitlines()])
    return rows[:, :inputs], rows[:, inputs:]


@pytest.fixture(scope="session")
def iris():
    """The iris flowers of examples/, species as names, sorted by species."""
    X_train, Y_train = read_data_set(EXAMPLES / "iris-train.data")
    X_test, Y_test = read_data_set(EXAMPLES / "iris-test.data")
    X = np.vstack([X_train, X_test])
    species = np.array(["setosa", "versicolor", "virginica"])[np.vstack([Y_train, Y_test]).argmax(axis=1)]
    order = np.argsort(species, kind="stable")
    return X[order], species[order]


@pytest.fixture(scope="session")
def houses():
    """House prices in their own units: area, rooms, age -> price."""
    rng = np.random.RandomState(4)
    X = np.column_stack([rng.uniform(40, 250, 300), rng.randint(1, 7, 300), rng.uniform(0, 80, 300)])
    price = 25 + 1.2 * X[:, 0] + 8 * X[:, 1] - 0.6 * X[:, 2] + rng.normal(0, 5, 300)
    return X, price


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


@pytest.fixture
def mirk_cli():
    path = os.environ.get("MIRK_CLI")
    if not path:
        pytest.skip("MIRK_CLI names no mirk command")
    return path
