"""Classical peers on the training table's splits.

Usage: /usr/bin/python3 bench/peers.py DIR

DIR holds the splits as `training_table --write DIR` writes them. Every
peer is fitted twice: with scikit-learn's defaults (inputs standardised
where the method needs it), and tuned by 5-fold cross-validation over a
small grid on the training rows alone. The table gives the test error
(RMSE, NDEI or accuracy, as the training table measures it) and the
seconds of one fit with the defaults and of the whole tuned search.
"""
import re
import sys
import time
import warnings
from pathlib import Path

import numpy as np
from sklearn.compose import TransformedTargetRegressor
from sklearn.ensemble import (GradientBoostingClassifier, GradientBoostingRegressor, RandomForestClassifier,
                              RandomForestRegressor)
from sklearn.exceptions import ConvergenceWarning
from sklearn.linear_model import LogisticRegression, Ridge
from sklearn.model_selection import GridSearchCV, KFold, StratifiedKFold
from sklearn.neural_network import MLPClassifier, MLPRegressor
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler
from sklearn.svm import SVC, SVR


def read_data_set(path):
    """Inputs and expected outputs of the first object of a data set file."""
    text = re.sub(r"/\*.*?\*/", " ", Path(path).read_text(), flags=re.S)
    head, rest = re.split(r"\[\s*Data\s*\]", text, maxsplit=1, flags=re.I)
    count = lambda key: int(re.search(r"\[\s*" + key + r"\s*=\s*(\d+)\s*\]", head, re.I).group(1))
    inputs, outputs = count("Inputs"), count("ExpectedOutputs")
    body = re.split(r"\[\s*~\s*Data\s*\]", rest, maxsplit=1, flags=re.I)[0]
    numbers = np.array([float(v) for v in body.replace(",", " ").split()])
    rows = numbers.reshape(-1, inputs + outputs)
    return rows[:, :inputs], rows[:, inputs:]


def regression_peers():
    scaled = lambda model: TransformedTargetRegressor(make_pipeline(StandardScaler(), model),
                                                      transformer=StandardScaler())
    return [
        ("gradient-boosted trees", GradientBoostingRegressor(random_state=0),
         {"n_estimators": [100, 300, 1000], "learning_rate": [0.03, 0.1], "max_depth": [2, 3, 4]}),
        ("random forest", RandomForestRegressor(n_estimators=300, random_state=0),
         {"max_features": [0.33, 0.6, 1.0], "min_samples_leaf": [1, 3, 5]}),
        ("RBF SVR", scaled(SVR()),
         {"regressor__svr__C": [1, 10, 100, 1000], "regressor__svr__gamma": ["scale", 0.03, 0.1, 0.3],
          "regressor__svr__epsilon": [0.01, 0.1]}),
        ("MLP (L-BFGS)", scaled(MLPRegressor(hidden_layer_sizes=(30,), solver="lbfgs", max_iter=2000,
                                             random_state=0)),
         {"regressor__mlpregressor__hidden_layer_sizes": [(10,), (30,), (100,)],
          "regressor__mlpregressor__alpha": [1e-4, 1e-2, 1.0]}),
        ("ridge", make_pipeline(StandardScaler(), Ridge()),
         {"ridge__alpha": [0.01, 0.1, 1, 10, 100]}),
    ]


def classification_peers():
    return [
        ("gradient-boosted trees", GradientBoostingClassifier(random_state=0),
         {"n_estimators": [100, 300], "learning_rate": [0.03, 0.1], "max_depth": [2, 3, 4]}),
        ("random forest", RandomForestClassifier(n_estimators=300, random_state=0),
         {"max_features": ["sqrt", 0.6, 1.0], "min_samples_leaf": [1, 3, 5]}),
        ("RBF SVC", make_pipeline(StandardScaler(), SVC()),
         {"svc__C": [0.1, 1, 10, 100, 1000], "svc__gamma": ["scale", 0.03, 0.1, 0.3, 1]}),
        ("MLP (L-BFGS)", make_pipeline(StandardScaler(), MLPClassifier(hidden_layer_sizes=(30,), solver="lbfgs",
                                                                       max_iter=2000, random_state=0)),
         {"mlpclassifier__hidden_layer_sizes": [(10,), (30,), (100,)],
          "mlpclassifier__alpha": [1e-4, 1e-2, 1.0]}),
        ("logistic regression", make_pipeline(StandardScaler(), LogisticRegression(max_iter=5000)),
         {"logisticregression__C": [0.01, 0.1, 1, 10, 100]}),
    ]


PROBLEMS = [  # name, file stem, folds, measure
    ("Friedman #1", "friedman", 0, "RMSE"),
    ("Mackey-Glass", "mackey-glass", 0, "NDEI"),
    ("Iris, 5-fold CV", "iris", 5, "accuracy"),
    ("Bands", "bands", 0, "accuracy"),
]


def error(measure, truth, predicted):
    if measure == "accuracy":
        return float(np.mean(truth == predicted))
    rmse = float(np.sqrt(np.mean((truth - predicted) ** 2)))
    return rmse / float(np.std(truth)) if measure == "NDEI" else rmse


def main(folder):
    warnings.filterwarnings("ignore", category=ConvergenceWarning)
    print("| problem | peer | test, defaults | test, tuned by CV | seconds, defaults | seconds, tuned |")
    print("|---|---|---|---|---|---|")
    for name, stem, folds, measure in PROBLEMS:
        classes = measure == "accuracy"
        splits = [f"-fold{k}" for k in range(1, folds + 1)] if folds else [""]
        peers = classification_peers() if classes else regression_peers()
        for peer, model, grid in peers:
            figures = {"defaults": [], "tuned": []}
            seconds = {"defaults": 0.0, "tuned": 0.0}
            for split in splits:
                x, t = read_data_set(Path(folder) / f"{stem}{split}-train.data")
                xt, tt = read_data_set(Path(folder) / f"{stem}{split}-test.data")
                y, yt = (t.argmax(axis=1), tt.argmax(axis=1)) if classes else (t[:, 0], tt[:, 0])
                cv = (StratifiedKFold if classes else KFold)(5, shuffle=True, random_state=0)
                for way, fit in (("defaults", model), ("tuned", GridSearchCV(model, grid, cv=cv))):
                    start = time.perf_counter()
                    fit.fit(x, y)
                    seconds[way] += time.perf_counter() - start
                    figures[way].append(error(measure, yt, fit.predict(xt)))
            show = (lambda v: f"{100 * v:.1f}%") if classes else (lambda v: f"{v:.4g}")
            print(f"| {name} ({measure}) | {peer} | {show(np.mean(figures['defaults']))} | "
                  f"{show(np.mean(figures['tuned']))} | {seconds['defaults'] / len(splits):.2f} | "
                  f"{seconds['tuned'] / len(splits):.1f} |", flush=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: peers.py DIR")
    main(sys.argv[1])
