import pickle
import subprocess

import numpy as np
import pytest

import mirk
from mirk import _core
from conftest import EXAMPLES, TEST_DATA, read_data_set, same_bits


@pytest.fixture
def fan():
    return mirk.load_network(EXAMPLES / "fan.mirk")


def test_structure_and_recall_of_the_example_network(fan):
    assert (fan.n_inputs, fan.n_rules, fan.n_outputs) == (2, 5, 1)
    assert (fan.input_mf, fan.output_mf) == ([3, 2], [3])
    # Hot and dry, hot and mild: fast; warm and mild: 0.900 (the README's table).
    speed = fan.recall(np.array([[0.9, 0.2], [0.9, 0.5], [0.7, 0.5]]))
    assert speed.shape == (3, 1) and speed.dtype == np.float64
    np.testing.assert_allclose(speed[:, 0], [0.959, 0.959, 0.900], atol=5e-4)


def test_recall_gives_each_row_the_same_bits_however_the_rows_arrive(fan):
    rows = np.random.RandomState(1).uniform(-0.2, 1.2, size=(101, 2))
    expected = fan.recall(rows)
    one_by_one = np.vstack([fan.recall(rows[i:i + 1]) for i in range(len(rows))])
    assert same_bits(one_by_one, expected)
    assert same_bits(fan.recall(rows[::-1])[::-1], expected)
    assert same_bits(fan.recall(np.asfortranarray(rows)), expected)
    readonly = rows.copy()
    readonly.flags.writeable = False
    assert same_bits(fan.recall(readonly), expected)
    # Other dtypes are converted as numpy converts them.
    assert same_bits(fan.recall(rows.astype(np.float32)), fan.recall(rows.astype(np.float32).astype(np.float64)))
    assert fan.recall(np.empty((0, 2))).shape == (0, 1)
    # Rows shared out over threads: the same bits on every count.
    many = np.random.RandomState(2).uniform(-0.2, 1.2, size=(3000, 2))
    alone = fan.recall(many)
    for threads in (2, 3):
        assert same_bits(fan.recall(many, threads=threads), alone)


@pytest.mark.parametrize("rows, message", [
    (np.zeros(2), "expected a 2-D array of rows, got 1-D"),
    (np.zeros((4, 3)), "the rows have 3 columns, the network reads 2 inputs"),
])
def test_recall_refuses_rows_that_do_not_fit(fan, rows, message):
    with pytest.raises(ValueError, match=message):
        fan.recall(rows)
    with pytest.raises(ValueError, match="threads must be at least 1, got 0"):
        fan.recall(np.zeros((4, 2)), threads=0)


@pytest.mark.parametrize("path, error, message", [
    ("missing.mirk", OSError, r"missing\.mirk: Error on File Open"),
    (TEST_DATA / "mirk" / "bad-flag.mirk", OSError, r"bad-flag\.mirk:\d+: "),
    (TEST_DATA / "networks" / "connected.net", ValueError, "not a Mirk network: it holds a network of type Connected"),
])
def test_load_network_names_the_file_at_fault(tmp_path, path, error, message):
    with pytest.raises(error, match=message):
        mirk.load_network(tmp_path / path)


def test_network_text_refused_with_its_line():
    text = (EXAMPLES / "fan.mirk").read_text().replace("[NumberOfNeurons = 5]", "[NumberOfNeurons = x]", 1)
    with pytest.raises(ValueError, match=r"^line \d+: "):
        _core.Network.from_text(text)


def test_weights_written_back_only_where_trainable(fan):
    assert fan.weights(1).shape == (5,) and fan.weights(2).shape == (5, 5)
    assert fan.weights(3).shape == (5, 3) and fan.weights(4).shape == (3,)
    before = fan.weights(3)
    trainable, exists = fan.trainable(3), fan.exists(3)
    assert (~trainable & exists).any(), "the example has frozen rule arcs"
    fan.recall(np.array([[0.5, 0.5]]))  # a copy for recall exists now
    fan.set_weights(3, before + 1.0)
    after = fan.weights(3)
    assert same_bits(after[trainable], before[trainable] + 1.0)
    assert same_bits(after[~trainable], before[~trainable])
    # Recall sees the new weights, as a network read from them does.
    rows = np.random.RandomState(2).uniform(0, 1, size=(20, 2))
    assert same_bits(fan.recall(rows), _core.Network.from_text(fan.to_text()).recall(rows))
    with pytest.raises(ValueError, match=r"weight layer 3 has the shape \(5, 3\)"):
        fan.set_weights(3, np.zeros(15))
    with pytest.raises(ValueError, match="Invalid weight layer"):
        fan.weights(5)


def test_explain_gives_every_layer_of_each_row(fan):
    rows = np.array([[0.0, 0.0], [0.5, 1.0], [0.9, 0.5]])
    parts = fan.explain(rows)
    assert {k: v.shape for k, v in parts.items()} == {
        "conditions": (3, 5), "rules": (3, 5), "actions": (3, 3), "outputs": (3, 1)}
    assert same_bits(parts["outputs"], fan.recall(rows))
    # Memberships of the first row: at the first centre of each input.
    np.testing.assert_array_equal(parts["conditions"][0], [1, 0, 0, 1, 0])


def test_pickle_ships_the_network_as_its_text(fan):
    copy = pickle.loads(pickle.dumps(fan))
    assert copy.to_text() == fan.to_text()
    rows = np.random.RandomState(3).uniform(0, 1, size=(50, 2))
    assert same_bits(copy.recall(rows), fan.recall(rows))


def test_rules_and_label_files_in_the_names_given(fan):
    assert fan.rules()[0].startswith("rule 0: if InputA is A and InputB is not A and not B then OutputA is A")
    names = {"inputs": [_core.encode_name("temperature (°C)"), "humidity"], "outputs": ["fan%20speed"]}
    assert names["inputs"][0] == "temperature%20(%C2%B0C)"
    # Membership functions named by the order of their centres: cold, mild,
    # hot; dry, wet; slow, medium, fast.
    readable = fan.readable_names(names)
    assert readable["inputs"] == ["temperature (°C)", "humidity"] and readable["outputs"] == ["fan speed"]
    assert readable["conditions"] == ["low", "medium", "high", "low", "high"]
    assert readable["actions"] == ["low", "medium", "high"]
    assert fan.rules(names)[0].startswith("rule 0: if temperature (°C) is low and humidity is not low and not high "
                                          "then fan speed is low")
    tokens = fan.read_label_text(fan.label_text(names))
    assert tokens["inputs"] == names["inputs"] and tokens["conditions"][1] == "medium"
    with pytest.raises(ValueError, match="the network has 2 inputs, 1 names were given"):
        fan.rules({"inputs": ["only"]})
    with pytest.raises(ValueError, match="names are 'inputs', 'conditions', 'outputs' and 'actions', not 'input'"):
        fan.label_text({"input": ["a", "b"]})


def test_labels_of_another_network_are_refused(fan):
    misfit = (TEST_DATA / "mirk" / "misfit.labels").read_text()
    with pytest.raises(ValueError, match="the labels do not fit the network"):
        fan.read_label_text(misfit)


def test_onnx_model_checks_and_names_its_input_and_output(fan):
    onnx = pytest.importorskip("onnx")
    model = onnx.load_from_string(fan.to_onnx())
    onnx.checker.check_model(model)
    assert [i.name for i in model.graph.input] == ["X"]
    assert [o.name for o in model.graph.output] == ["Y"]


def test_training_gives_the_network_of_mirk_train(tmp_path, mirk_cli):
    """The estimators' training road: the same data, shape, options and seed
    give the network `mirk train` writes, byte for byte."""
    data = EXAMPLES / "iris-train.data"
    out = tmp_path / "iris.mirk"
    subprocess.run([mirk_cli, "train", str(data), "--shape", "3:4:2", "--error", "cross-entropy", "--epochs", "40",
                    "--restarts", "2", "--seed", "1", "--holdout", "0", "--penalty", "NONE", "-o", str(out)], check=True, capture_output=True)
    X, Y = read_data_set(data)
    network, summary = _core.train(X, Y, shape=([3] * 4, 4, [2] * 3), error="cross-entropy", epochs=40,
                                   restarts=2, seed=1, holdout=0, penalty="NONE")
    assert network.to_text() == out.read_text()
    assert summary["epochs"].shape[1] == 4 and summary["best_restart"] in (0, 1)
