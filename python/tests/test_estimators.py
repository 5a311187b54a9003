import pickle
import re
import subprocess
import threading

import cloudpickle
import numpy as np
import pandas as pd
import pytest

import mirk
from conftest import FAST, same_bits


def test_regression_in_the_targets_own_units(houses):
    X, price = houses
    model = mirk.MirkRegressor(**FAST).fit(X[:200], price[:200])
    predicted = model.predict(X[200:])
    assert predicted.shape == (100,)
    assert model.score(X[200:], price[200:]) > 0.9
    # The network itself answers in the targets' units: its action centres
    # are prices, not shares of [0, 1].
    assert model.network_.weights(4).max() > 100
    assert same_bits(model.network_.recall(X[200:])[:, 0], predicted)
    assert model.n_outputs_ == 1 and model.n_features_in_ == 3
    assert model.shape_ == "3:6:3"
    assert mirk.MirkRegressor(shape="3,2,2:4:3", epochs=5).fit(X, price).shape_ == "3,2,2:4:3"


def test_several_targets_give_one_output_each(houses):
    X, price = houses
    Y = np.column_stack([price, -2.0 * price])
    model = mirk.MirkRegressor(**FAST).fit(X, Y)
    assert model.predict(X).shape == (300, 2)
    assert model.network_.n_outputs == 2
    # A target whose rows are all alike is predicted as that value.
    flat = mirk.MirkRegressor(**FAST).fit(X, np.full(300, 7.5))
    np.testing.assert_allclose(flat.predict(X[:5]), 7.5, rtol=1e-4)


def test_classes_of_any_labels(iris):
    X, species = iris
    model = mirk.MirkClassifier(**FAST).fit(X, species)
    np.testing.assert_array_equal(model.classes_, ["setosa", "versicolor", "virginica"])
    assert model.score(X, species) > 0.9
    proba = model.predict_proba(X)
    np.testing.assert_allclose(proba.sum(axis=1), 1.0)
    np.testing.assert_array_equal(model.classes_[proba.argmax(axis=1)], model.predict(X))
    codes = np.searchsorted(model.classes_, species) * 10 - 5  # integers -5, 5, 15
    by_code = mirk.MirkClassifier(**FAST).fit(X, codes)
    np.testing.assert_array_equal(by_code.classes_, [-5, 5, 15])
    np.testing.assert_array_equal(by_code.predict(X), model.classes_.searchsorted(model.predict(X)) * 10 - 5)


def test_held_out_rows_validate_unless_too_few(iris):
    X, species = iris
    held = mirk.MirkClassifier(shape="3:6:2", epochs=200, random_state=0).fit(X, species)
    assert held.validation_error_ is not None
    assert held.score(X, species) > 0.9
    assert mirk.MirkClassifier(holdout=0, **FAST).fit(X, species).validation_error_ is None
    # Fewer than 50 rows hold none out: trained on all of them.
    assert mirk.MirkClassifier(**FAST).fit(X[::4], species[::4]).validation_error_ is None


@pytest.mark.parametrize("estimator, data, all_arcs", [(mirk.MirkRegressor, "houses", False),
                                                       (mirk.MirkClassifier, "iris", False),
                                                       (mirk.MirkClassifier, "iris", True)])
def test_defaults_train_the_network_of_mirk_train(tmp_path, mirk_cli, request, estimator, data, all_arcs):
    """With no options but the seed, fit chooses what the command chooses
    for the same rows (those held out, the shape, the decay, the rule arcs
    removed) and gives the network it writes."""
    X, y = request.getfixturevalue(data)
    frame = pd.DataFrame(X, columns=[f"x{i}" for i in range(X.shape[1])]).assign(y=y)
    frame.to_csv(tmp_path / "rows.csv", index=False, float_format="%.17g")
    subprocess.run([mirk_cli, "train", str(tmp_path / "rows.csv"), "--target", "y", "--seed", "7",
                    "-o", str(tmp_path / "cli.mirk")] + (["--all-arcs"] if all_arcs else []),
                   check=True, capture_output=True)
    model = estimator(random_state=7, all_arcs=all_arcs).fit(X, y)
    assert model.network_.to_text() == (tmp_path / "cli.mirk").read_text()
    assert model.validation_error_ is not None and model.penalty_.startswith("(QUADPENALTY")
    # Five functions per output chosen for squares, two per class.
    assert model.shape_.endswith(f":{model.network_.n_rules}:{2 if data == 'iris' else 5}")


def test_same_random_state_same_network_and_others_differ(houses):
    X, price = houses
    params = dict(shape="3:6:3", epochs=30, restarts=2)
    first = mirk.MirkRegressor(random_state=5, **params).fit(X, price)
    again = mirk.MirkRegressor(random_state=5, **params).fit(X, price)
    other = mirk.MirkRegressor(random_state=6, **params).fit(X, price)
    assert first.network_.to_text() == again.network_.to_text()
    assert first.network_.to_text() != other.network_.to_text()


@pytest.mark.parametrize("params, message", [
    (dict(shape="3:x:3"), "expected IN:RULES:OUT"),
    (dict(shape="3,3:6:3"), "2 input counts for 3 inputs"),
    (dict(shape=(3, 6, [2, 2])), "2 output counts for 1 outputs"),
    (dict(shape="1:6:3"), "Must be >= 2 MF per input"),
    (dict(holdout=1.0), r"holdout must be a share in \[0, 1\)"),
    (dict(method="sgd"), "method must be 'lbfgs', 'adam' or 'marquardt'"),
    (dict(error="absolute"), "error must be 'squares' or 'cross-entropy'"),
    (dict(epochs=-1), "Invalid number of epochs"),
    (dict(penalty="(LWF :LEARNINGRATE -1)"), "Penalty LEARNINGRATE must be a finite number of at least 0"),
    (dict(penalty="(LWF"), "syntax-error"),
    (dict(n_jobs=0), "n_jobs must be None or a nonzero integer"),
])
def test_hyperparameters_refused_at_fit(houses, params, message):
    X, price = houses
    with pytest.raises(ValueError, match=message):
        mirk.MirkRegressor(**params).fit(X, price)


def test_rules_and_explanations_in_the_columns_names(iris):
    X, species = iris
    frame = pd.DataFrame(X, columns=["sepal length (cm)", "sepal width", "petal length", "petal width"])
    model = mirk.MirkClassifier(shape="3:6:2", epochs=60, random_state=0).fit(frame, pd.Series(species, name="species"))
    np.testing.assert_array_equal(model.feature_names_in_, frame.columns)
    text = "\n".join(model.rules())
    assert re.search(r"if .*petal length is (not )?(low|medium|high)", text)
    assert re.search(r"then species=(setosa|versicolor|virginica) is (no|yes)", text)
    parts = model.explain(frame.iloc[:4])
    assert parts["rules"].shape == (4, 6)
    assert same_bits(parts["outputs"], model.network_.recall(X[:4]))


@pytest.mark.parametrize("kind", ["regressor", "classifier"])
def test_save_and_load_predict_the_same_bits(tmp_path, houses, iris, kind):
    if kind == "regressor":
        X, y = houses
        frame = pd.DataFrame(X, columns=["Größe m²", "rooms", "age [years]"])
        model = mirk.MirkRegressor(**FAST).fit(frame, pd.Series(y, name="price"))
    else:
        X, y = iris
        frame = pd.DataFrame(X, columns=["sepal length", "sepal width", "petal length", "petal width"])
        # A class name that holds the mark between column and class.
        model = mirk.MirkClassifier(**FAST).fit(frame, np.where(y == "setosa", "Iris=setosa", y))
    model.save(tmp_path / "model.mirk")
    assert (tmp_path / "model.labels").exists()
    loaded = mirk.load(tmp_path / "model.mirk")
    assert type(loaded) is type(model)
    assert same_bits(loaded.predict(frame), model.predict(frame))
    np.testing.assert_array_equal(loaded.feature_names_in_, model.feature_names_in_)
    assert loaded.rules() == model.rules()
    if kind == "classifier":
        np.testing.assert_array_equal(loaded.classes_, model.classes_)
        assert same_bits(loaded.predict_proba(frame), model.predict_proba(frame))


def test_classes_that_are_numbers_load_as_numbers(tmp_path, iris):
    X, species = iris
    codes = np.searchsorted(np.unique(species), species) + 1
    model = mirk.MirkClassifier(**FAST).fit(X, codes)
    model.save(tmp_path / "codes.mirk")
    loaded = mirk.load(tmp_path / "codes.mirk")
    assert loaded.classes_.dtype.kind == "i"
    assert same_bits(loaded.predict(X), model.predict(X))


def test_a_network_without_labels_loads_as_a_regressor(tmp_path, houses):
    X, price = houses
    model = mirk.MirkRegressor(**FAST).fit(X, price)
    model.network_.save(str(tmp_path / "bare.mirk"))
    loaded = mirk.load(tmp_path / "bare.mirk")
    assert isinstance(loaded, mirk.MirkRegressor)
    assert same_bits(loaded.predict(X), model.predict(X))


@pytest.mark.parametrize("dumps, loads", [(pickle.dumps, pickle.loads), (cloudpickle.dumps, pickle.loads)])
def test_pickled_models_predict_the_same_bits(iris, houses, dumps, loads):
    X, species = iris
    classifier = mirk.MirkClassifier(**FAST).fit(X, species)
    shipped = loads(dumps(classifier))
    assert same_bits(shipped.predict_proba(X), classifier.predict_proba(X))
    X, price = houses
    regressor = mirk.MirkRegressor(**FAST).fit(X, price)
    assert same_bits(loads(dumps(regressor)).predict(X), regressor.predict(X))


def test_two_threads_predict_with_one_model_at_once(houses):
    X, price = houses
    model = mirk.MirkRegressor(**FAST).fit(X, price)
    rows = [np.random.RandomState(seed).uniform(0, 250, size=(20000, 3)) for seed in (1, 2)]
    expected = [model.predict(r) for r in rows]
    results = [[], []]
    start = threading.Barrier(2)

    def predict(k):
        start.wait()
        for _ in range(10):
            results[k].append(model.predict(rows[k]))

    threads = [threading.Thread(target=predict, args=(k,)) for k in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in (0, 1):
        assert all(same_bits(r, expected[k]) for r in results[k])


def test_fit_on_every_n_jobs_gives_the_same_network():
    rng = np.random.RandomState(4)
    X = rng.uniform(0, 1, size=(1300, 2))
    y = np.sin(3 * X[:, 0]) + X[:, 1] ** 2
    alone = mirk.MirkRegressor(**FAST).fit(X, y)
    for n_jobs in (2, -1):
        model = mirk.MirkRegressor(**FAST, n_jobs=n_jobs).fit(X, y)
        assert model.network_.to_text() == alone.network_.to_text()


def test_predict_on_every_n_jobs_gives_the_same_bits(houses):
    X, price = houses
    model = mirk.MirkRegressor(**FAST).fit(X, price)
    rows = np.random.RandomState(3).uniform(0, 250, size=(5000, 3))
    alone = model.predict(rows)
    for n_jobs in (1, 2, -1, -2, -100):
        assert same_bits(model.set_params(n_jobs=n_jobs).predict(rows), alone)


def test_onnx_export_of_an_estimator(tmp_path, iris):
    onnx = pytest.importorskip("onnx")
    X, species = iris
    model = mirk.MirkClassifier(**FAST).fit(X, species)
    model.to_onnx(tmp_path / "iris.onnx")
    graph = onnx.load(str(tmp_path / "iris.onnx")).graph
    assert graph.output[0].type.tensor_type.shape.dim[1].dim_value == 3
    assert model.to_onnx() == (tmp_path / "iris.onnx").read_bytes()
