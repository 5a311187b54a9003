"""Benchmarks of the Python package, run by `scripts/bench Python`:

- recall: rows per second of MirkRegressor.predict and Network.recall, 10,000
  rows a call, next to the library's RecallRows (bench_ArrayRecallBench) on
  the same network and rows, for the small (4 inputs x 5, 20 rules, 1 x 5)
  and the large (64 x 7, 1024 rules, 8 x 7) network;
- fit: seconds of MirkRegressor.fit next to `mirk train` on the same data
  (Friedman #1, 500 rows) and options, a fixed number of epochs;
- dask: rows per second of a classifier's predict through map_blocks on a
  LocalCluster of 1 and 2 worker processes (one thread each), 1,000,000
  rows.

Usage: python bench/python_package.py BENCH_ARRAY_RECALL MIRK [--runs N]
"""

import argparse
import itertools
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import mirk
from mirk import _core

ROWS = 10000
SIZES = {"small": (4, 5, 20, 1, 5), "large": (64, 7, 1024, 8, 7)}


def best_time(run, runs, clock=time.perf_counter):
    best = float("inf")
    for _ in range(runs):
        start = clock()
        run()
        best = min(best, clock() - start)
    return best


def random_network(size, rng):
    """A new network of the size with weights drawn as training starts."""
    inputs, input_mf, rules, outputs, output_mf = size
    X = rng.uniform(0, 1, size=(2, inputs))
    X[0], X[1] = 0.0, 1.0
    network, _ = _core.train(X, np.full((2, outputs), 0.5), None, None, input_mf=[input_mf] * inputs, rules=rules,
                             output_mf=[output_mf] * outputs, epochs=0, init_seed=7)
    return network


def recall(array_bench, runs, folder):
    print("== recall: rows per CPU second, 10,000 rows a call ==")
    print(f"{'network':8} {'RecallRows':>12} {'Network.recall':>15} {'predict':>12} {'overhead':>9}")
    rng = np.random.RandomState(2024)
    for name, size in SIZES.items():
        network = random_network(size, rng)
        path = os.path.join(folder, f"{name}.mirk")
        network.save(path)
        X = rng.uniform(0, 1, size=(ROWS, size[0]))
        rows = os.path.join(folder, f"{name}.rows")
        X.tofile(rows)
        result = subprocess.run(
            [array_bench, "--benchmark_format=json", "--benchmark_repetitions=5", "--benchmark_min_time=0.2",
             "--benchmark_report_aggregates_only=true"],
            env=dict(os.environ, MIRK_BENCH_NETWORK=path, MIRK_BENCH_ROWS=rows), check=True,
            capture_output=True, text=True)
        medians = [b for b in json.loads(result.stdout)["benchmarks"] if b.get("aggregate_name") == "median"]
        native = medians[0]["rows/s"]
        model = mirk.load(path)
        loaded = model.network_
        # Per CPU second, as the benchmark counts: others share this machine.
        per_recall = np.median([best_time(lambda: loaded.recall(X), 3, time.process_time) for _ in range(runs)])
        per_predict = np.median([best_time(lambda: model.predict(X), 3, time.process_time) for _ in range(runs)])
        print(f"{name:8} {native:12.0f} {ROWS / per_recall:15.0f} {ROWS / per_predict:12.0f} "
              f"{native * per_predict / ROWS - 1:9.1%}")


def friedman(rng, n):
    X = rng.uniform(0, 1, size=(n, 10))
    y = (10 * np.sin(np.pi * X[:, 0] * X[:, 1]) + 20 * (X[:, 2] - 0.5) ** 2 + 10 * X[:, 3] + 5 * X[:, 4]
         + rng.normal(0, 1, n))
    return X, y


def write_data_set(path, X, Y):
    with open(path, "w") as f:
        f.write(f"[FormatVersion = 1.0]\n[DataSet]\n[Rows = {len(X)}]\n[Inputs = {X.shape[1]}]\n"
                f"[ExpectedOutputs = {Y.shape[1]}]\n[GeneratedOutputs = 0]\n[Error = 0]\n[Data]\n")
        for x, y in zip(X, Y):
            f.write(" ".join(repr(v) for v in x) + "   " + " ".join(repr(v) for v in y) + "\n")
        f.write("[~Data]\n[~DataSet]\n")


def fit(mirk_cli, runs, folder):
    print("== fit: seconds, Friedman #1, 500 rows, shape 3:8:3, 200 L-BFGS epochs ==")
    X, y = friedman(np.random.RandomState(1), 500)
    # Targets already in [0.1, 0.9], which the command trains as they are.
    y = 0.1 + 0.8 * (y - y.min()) / (y.max() - y.min())
    data = os.path.join(folder, "friedman.data")
    write_data_set(data, X, y.reshape(-1, 1))
    out = os.path.join(folder, "friedman.mirk")
    command = [mirk_cli, "train", data, "--shape", "3:8:3", "--epochs", "200", "--patience", "0", "-o", out]
    cli = best_time(lambda: subprocess.run(command, check=True, capture_output=True), runs)
    Y = y.reshape(-1, 1)
    core = best_time(lambda: _core.train(X, Y, shape=([3] * 10, 8, [3]), epochs=200, patience=0), runs)
    model = mirk.MirkRegressor(shape="3:8:3", epochs=200, patience=0, random_state=1)
    estimator = best_time(lambda: model.fit(X, y), runs)
    print(f"mirk train (file read and written) {cli:8.3f}")
    print(f"mirk._core.train (same network)    {core:8.3f}")
    print(f"MirkRegressor.fit                  {estimator:8.3f}")


def dask_recall(runs):
    import dask.array as da
    from distributed import Client, LocalCluster

    print("== dask: predict through map_blocks, 1,000,000 rows in chunks of 100,000, rows/s ==")
    X, y = friedman(np.random.RandomState(1), 500)
    model = mirk.MirkClassifier(shape="3:16:2", epochs=50, random_state=0).fit(X, y > np.median(y))
    local = np.random.RandomState(0).uniform(0, 1, size=(1_000_000, 10))
    print(f"no Dask  {1_000_000 / best_time(lambda: model.predict(local), runs):12.0f}")
    expected = None
    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster):
            rows = da.random.RandomState(0).uniform(0, 1, size=(1_000_000, 10), chunks=(100_000, 10)).persist()
            graphs = itertools.count()

            def predict():
                # A graph of its own each time: the scheduler would hand back
                # results of the last one still in memory.
                name = f"predict-{workers}-{next(graphs)}"
                return rows.map_blocks(model.predict, dtype=bool, drop_axis=1, name=name).compute()

            predict()  # ships the model
            seconds = best_time(predict, runs)
            result = predict()
            if expected is None:
                expected = result
            assert result.tobytes() == expected.tobytes()
            print(f"{workers} worker{'s' if workers > 1 else ' '} {1_000_000 / seconds:12.0f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("array_bench")
    parser.add_argument("mirk")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        recall(args.array_bench, args.runs, folder)
        fit(args.mirk, args.runs, folder)
    dask_recall(args.runs)


if __name__ == "__main__":
    sys.exit(main())
