"""scikit-learn estimators over Mirk networks: MirkRegressor, MirkClassifier,
and load(), which reads a saved one back."""

import numbers
import os

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils import check_random_state
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_is_fitted

from . import _core

try:  # scikit-learn 1.6 and later
    from sklearn.utils.validation import validate_data as _validate_data
except ImportError:
    def _validate_data(estimator, *args, **kwargs):
        return estimator._validate_data(*args, **kwargs)


def _parse_shape(shape, n_inputs, n_outputs):
    """(input_mf, rules, output_mf) from "3:16:5", "3,2:8:2", (3, 16, 5) or
    ([3, 2], 8, 2); None or "auto": None, the shape chosen for the data."""
    if shape is None or (isinstance(shape, str) and shape == "auto"):
        return None
    if isinstance(shape, str):
        parts = shape.split(":")
        if len(parts) != 3:
            raise ValueError(f"shape {shape!r}: expected IN:RULES:OUT, such as '3:16:5' or '3,2:8:2'")
        try:
            parts = [[int(p) for p in part.split(",")] for part in parts]
        except ValueError:
            raise ValueError(f"shape {shape!r}: expected IN:RULES:OUT, such as '3:16:5' or '3,2:8:2'") from None
        if len(parts[1]) != 1:
            raise ValueError(f"shape {shape!r}: one number of rules")
        parts[1] = parts[1][0]
    else:
        parts = list(shape)
        if len(parts) != 3:
            raise ValueError(f"shape {shape!r}: expected (inputs, rules, outputs)")

    def counts(value, n, what):
        values = [value] if isinstance(value, numbers.Integral) else list(value)
        if len(values) == 1:
            values = values * n
        if len(values) != n or not all(isinstance(v, numbers.Integral) for v in values):
            raise ValueError(f"shape {shape!r}: {len(values)} {what} counts for {n} {what}s")
        return [int(v) for v in values]

    if not isinstance(parts[1], numbers.Integral):
        raise ValueError(f"shape {shape!r}: the number of rules must be an integer")
    return counts(parts[0], n_inputs, "input"), int(parts[1]), counts(parts[2], n_outputs, "output")


def _shape_text(network):
    """The network's shape as shape reads it: "3:8:5", "3,2:8:5"."""
    def counts(values):
        return str(values[0]) if len(set(values)) == 1 else ",".join(str(v) for v in values)
    return f"{counts(network.input_mf)}:{network.n_rules}:{counts(network.output_mf)}"


def _seed(random_state):
    """The library's seed: an integer random_state is the seed itself, as
    `mirk train --seed` takes it; a RandomState or None draws one."""
    if isinstance(random_state, numbers.Integral) and not isinstance(random_state, bool):
        if not 0 <= random_state < 2**32:
            raise ValueError(f"random_state must be in [0, 2**32), got {random_state!r}")
        return int(random_state)
    return int(check_random_state(random_state).randint(0, 2**32, dtype=np.uint64))


def _threads(n_jobs):
    """Threads for n_jobs as scikit-learn counts them: None one, -1 every
    core this process may use, -2 all but one, and so on."""
    if n_jobs is None:
        return 1
    if n_jobs > 0:
        return int(n_jobs)
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    return max(1, cores + 1 + int(n_jobs))


def _name(value):
    return value if isinstance(value, str) else str(value)


class _MirkEstimator(BaseEstimator):
    """Hyperparameters and fitting shared by both estimators."""

    _DEFAULT_ERROR = "squares"

    def __init__(self, shape=None, *, method="lbfgs", error=None, epochs=3000, patience=100, restarts=1,
                 holdout=0.2, learning_rate=0.01, batch=32, memory=10, init_range=1.0, penalty=None,
                 free_ends=False, exact=False, all_arcs=False, random_state=None, n_jobs=None):
        self.shape = shape
        self.method = method
        self.error = error
        self.epochs = epochs
        self.patience = patience
        self.restarts = restarts
        self.holdout = holdout
        self.learning_rate = learning_rate
        self.batch = batch
        self.memory = memory
        self.init_range = init_range
        self.penalty = penalty
        self.free_ends = free_ends
        self.exact = exact
        self.all_arcs = all_arcs
        self.random_state = random_state
        self.n_jobs = n_jobs

    def _check_hyperparameters(self):
        if not (isinstance(self.holdout, numbers.Real) and 0.0 <= self.holdout < 1.0):
            raise ValueError(f"holdout must be a share in [0, 1), got {self.holdout!r}")
        if self.n_jobs is not None and (not isinstance(self.n_jobs, numbers.Integral) or self.n_jobs == 0):
            raise ValueError(f"n_jobs must be None or a nonzero integer, got {self.n_jobs!r}")

    def _train(self, X, Y):
        self._check_hyperparameters()
        shape = _parse_shape(self.shape, X.shape[1], Y.shape[1])
        error = self._DEFAULT_ERROR if self.error is None else self.error
        network, summary = _core.train(
            X, Y, shape=shape, method=self.method, error=error, epochs=self.epochs, patience=self.patience,
            restarts=self.restarts, seed=_seed(self.random_state), holdout=float(self.holdout),
            learning_rate=self.learning_rate, batch=self.batch, memory=self.memory, init_range=self.init_range,
            penalty=self.penalty, free_ends=self.free_ends, exact=self.exact, threads=_threads(self.n_jobs),
            all_arcs=bool(self.all_arcs))
        self.penalty_ = summary["penalty"]
        self.train_error_ = summary["train_error"]
        # A network trained again on every row has nothing left to validate on.
        validated = summary["validation_rows"] > 0 and not summary["refitted"]
        self.validation_error_ = summary["validation_error"] if validated else None
        self.best_restart_ = summary["best_restart"]
        self.best_epoch_ = summary["best_epoch"]
        self.history_ = summary["epochs"]
        return network

    def _set_network(self, network):
        # The network as its file holds it: what save() writes and pickling
        # ships is then this network bit for bit.
        self.network_ = _core.Network.from_text(network.to_text())
        self.shape_ = _shape_text(self.network_)

    def _recall(self, X):
        check_is_fitted(self)
        X = _validate_data(self, X, reset=False, dtype=np.float64)
        return self.network_.recall(X, threads=_threads(self.n_jobs))

    def _input_names(self):
        names = getattr(self, "feature_names_in_", None)
        if names is not None:
            return [str(n) for n in names]
        return [f"x{i}" for i in range(self.n_features_in_)]

    def _tokens(self):
        """The names of the inputs and outputs, as label file tokens."""
        return {"inputs": [_core.encode_name(n) for n in self._input_names()], "outputs": self._output_tokens()}

    def rules(self, threshold=0.0):
        """The rules of the network as `mirk rules` prints them, one text a
        rule, in the names of the columns and classes, membership functions
        named by the order of their centres: "rule 3: if petal length is
        high then species=virginica is yes (≈ 1)". Arcs of weight at most
        threshold in size are left out."""
        check_is_fitted(self)
        return self.network_.rules(self._tokens(), threshold)

    def explain(self, X):
        """For every row of X, how far each condition holds, how strongly
        each rule fires and each action is asked for, and the outputs: a dict
        of 2-D arrays "conditions", "rules", "actions", "outputs"."""
        check_is_fitted(self)
        X = _validate_data(self, X, reset=False, dtype=np.float64)
        return self.network_.explain(X)

    def save(self, path):
        """Writes the network file at path and its label file beside it (the
        extension replaced by .labels), which mirk.load and the mirk command
        read back."""
        check_is_fitted(self)
        path = os.fspath(path)
        self.network_.save(path)
        labels = os.path.splitext(path)[0] + ".labels"
        with open(labels, "w", encoding="utf-8") as f:
            f.write(self.network_.label_text(self._tokens()))

    def to_onnx(self, path=None):
        """The network as an ONNX model: input "X", float64 [rows, inputs],
        output "Y", the network's outputs (for a classifier one score per
        class, as predict_proba before normalising). Written to path, or
        returned as bytes without one."""
        check_is_fitted(self)
        model = self.network_.to_onnx()
        if path is None:
            return model
        with open(os.fspath(path), "wb") as f:
            f.write(model)
        return None


class MirkRegressor(RegressorMixin, _MirkEstimator):
    """A Mirk fuzzy neural network fitted to targets in their own units.

    The hyperparameters are those of `mirk train`, with its defaults, and
    fit gives the network it writes for the same rows and seed: shape
    ("IN:RULES:OUT" such as "3:16:5" or "3,2:8:2", or a tuple; None or
    "auto" chooses among 2:4 to 3:32, shape_ tells which), method ("lbfgs",
    "adam", "marquardt"), error ("squares" or "cross-entropy"; None:
    squares), epochs (3000), patience (100), restarts (1), holdout (the
    share of rows held out to choose and stop early, 0.2; none below 50
    rows), learning_rate and batch (adam), memory (L-BFGS), init_range,
    penalty (such as "(LWF :LEARNINGRATE 1 :FORGETTINGRATE 0.02)"; None: a
    weight decay chosen for the data, penalty_ tells which), free_ends,
    exact, all_arcs (keep every rule arc; by default those that carry
    least go while validation allows); random_state seeds every draw (an
    integer is `mirk train`'s --seed). n_jobs: the threads fit and predict share the rows out to
    (None one, -1 every core this process may use); every count gives the
    same bits.

    y may be 1-D or hold several targets (2-D): one network output each,
    trained in its own units.
    """

    def fit(self, X, y):
        target_name = getattr(y, "name", None)
        X, y = _validate_data(self, X, y, dtype=np.float64, multi_output=True, y_numeric=True)
        Y = y.reshape(-1, 1) if y.ndim == 1 else y
        self._set_network(self._train(X, Y))
        self.n_outputs_ = Y.shape[1]
        self._target_1d = y.ndim == 1
        self._target_name = target_name if isinstance(target_name, str) else None
        return self

    def predict(self, X):
        Y = self._recall(X)
        return Y[:, 0] if getattr(self, "_target_1d", self.n_outputs_ == 1) else Y

    def _output_tokens(self):
        if self.n_outputs_ == 1:
            return [_core.encode_name(getattr(self, "_target_name", None) or "y")]
        return [f"y{k}" for k in range(self.n_outputs_)]

    def _more_tags(self):
        return {"multioutput": True}


class MirkClassifier(ClassifierMixin, _MirkEstimator):
    """A Mirk fuzzy neural network that tells classes apart: one output per
    class, trained on one-hot targets (cross-entropy by default).

    The hyperparameters are MirkRegressor's (see there); error None is
    cross-entropy, shape's output part counts membership functions per
    class output (2 when chosen, "no" and "yes"), and the held-out rows
    are drawn by class. y holds any labels: strings, integers; classes_
    sorts them as numpy.unique does. predict_proba gives the class outputs
    divided by their sum.
    """

    _DEFAULT_ERROR = "cross-entropy"

    def fit(self, X, y):
        target_name = getattr(y, "name", None)
        X, y = _validate_data(self, X, y, dtype=np.float64)
        check_classification_targets(y)
        classes, codes = np.unique(y, return_inverse=True)
        if len(classes) < 2:
            raise ValueError(f"{type(self).__name__} needs samples of at least 2 classes; got 1 class")
        Y = np.eye(len(classes))[codes]
        self._set_network(self._train(X, Y))
        self.classes_ = classes
        self._target_name = target_name if isinstance(target_name, str) else None
        return self

    def predict_proba(self, X):
        scores = self._recall(X)
        total = scores.sum(axis=1, keepdims=True)
        with np.errstate(invalid="ignore", divide="ignore"):
            proba = np.where(total > 0, scores / total, 1.0 / scores.shape[1])
        return proba

    def predict(self, X):
        proba = self.predict_proba(X)
        return self.classes_[np.argmax(proba, axis=1)]

    def _output_tokens(self):
        column = getattr(self, "_target_name", None) or "class"
        return [_core.class_output_name(column, _name(c)) for c in self.classes_]


def _class_labels(names):
    """Class names as they were fitted: numbers when every one reads as
    one, integers when every one is whole, else strings."""
    try:
        values = [float(n) for n in names]
    except ValueError:
        return np.array(names)
    if all(v.is_integer() for v in values) and all("." not in n and "e" not in n.lower() for n in names):
        return np.array([int(v) for v in values])
    return np.array(values)


def load(path):
    """A fitted estimator from a network file written by save() (or by the
    mirk command) and its label file beside it: a MirkClassifier when the
    network's outputs are classes, else a MirkRegressor. It predicts what the
    saved one predicted, bit for bit. Hyperparameters are the defaults."""
    path = os.fspath(path)
    network = _core.Network.load(path)
    labels = os.path.splitext(path)[0] + ".labels"
    tokens = None
    if os.path.exists(labels):
        with open(labels, encoding="utf-8") as f:
            tokens = network.read_label_text(f.read())
    inputs = [_core.decode_name(t) for t in tokens["inputs"]] if tokens else None
    outputs = tokens["outputs"] if tokens else []
    classes = [_core.split_class_output_name(t) for t in outputs]
    columns = {c[0] for c in classes if c is not None}
    if len(outputs) >= 2 and None not in classes and len(columns) == 1:
        estimator = MirkClassifier()
        estimator.classes_ = _class_labels([c[1] for c in classes])
        column = columns.pop()
        estimator._target_name = None if column == "class" else column
    else:
        estimator = MirkRegressor()
        estimator.n_outputs_ = network.n_outputs
        estimator._target_1d = network.n_outputs == 1
        if outputs and network.n_outputs == 1 and _core.decode_name(outputs[0]) != "y":
            estimator._target_name = _core.decode_name(outputs[0])
    estimator._set_network(network)
    estimator.n_features_in_ = network.n_inputs
    if inputs is not None and inputs != [f"x{i}" for i in range(network.n_inputs)]:
        estimator.feature_names_in_ = np.array(inputs, dtype=object)
    return estimator
