"""Recall and model selection on a Dask cluster of two worker processes:
models travel to the workers pickled, and their answers are those of one
predict in this process, bit for bit."""

import joblib
import numpy as np
import pandas as pd
import pytest
from sklearn.model_selection import GridSearchCV

import mirk
from conftest import FAST, same_bits

da = pytest.importorskip("dask.array")
dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def regressor(houses):
    X, price = houses
    frame = pd.DataFrame(X, columns=["area", "rooms", "age"])
    return mirk.MirkRegressor(**FAST).fit(frame, price), frame


def test_chunked_array_recall_equals_one_predict(client, houses):
    X, price = houses
    regressor = mirk.MirkRegressor(**FAST).fit(X, price)
    classifier = mirk.MirkClassifier(**FAST).fit(X, X[:, 1] > 3)
    rows = np.random.RandomState(7).uniform(0, 250, size=(10000, 3))
    chunks = da.from_array(rows, chunks=(1500, 3))
    predicted = chunks.map_blocks(regressor.predict, dtype=np.float64, drop_axis=1).compute()
    assert same_bits(predicted, regressor.predict(rows))
    labels = chunks.map_blocks(classifier.predict, dtype=bool, drop_axis=1).compute()
    assert same_bits(labels, classifier.predict(rows))


def test_dataframe_partitions_recall_equals_one_predict(client, regressor):
    model, frame = regressor
    big = pd.concat([frame] * 20, ignore_index=True)
    parts = dd.from_pandas(big, npartitions=6)
    predicted = parts.map_partitions(lambda part: pd.Series(model.predict(part), index=part.index),
                                     meta=("price", "f8")).compute()
    assert same_bits(predicted.to_numpy(), model.predict(big))


def test_grid_search_on_the_cluster_scores_as_in_one_process(client, iris):
    X, species = iris
    grid = {"shape": ["2:4:2", "3:6:2"], "epochs": [20, 60]}
    base = mirk.MirkClassifier(random_state=0)
    here = GridSearchCV(base, grid, cv=3).fit(X, species)
    in_two = GridSearchCV(base, grid, cv=3, n_jobs=2).fit(X, species)
    with joblib.parallel_backend("dask"):
        on_cluster = GridSearchCV(base, grid, cv=3, n_jobs=2).fit(X, species)
    for search in (in_two, on_cluster):
        assert search.best_params_ == here.best_params_
        assert same_bits(search.cv_results_["mean_test_score"], here.cv_results_["mean_test_score"])
        assert same_bits(search.predict_proba(X), here.predict_proba(X))
