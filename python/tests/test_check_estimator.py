"""scikit-learn's own checks of estimators, one test each."""

from functools import partial

import pytest
from sklearn.utils.estimator_checks import (
    check_dataframe_column_names_consistency,
    check_estimator,
    check_n_features_in_after_fitting,
)

import mirk

# Small enough to train in milliseconds, large enough for the checks'
# accuracy bars (R^2 above 0.5, 83% of three blobs).
ESTIMATORS = [
    mirk.MirkRegressor(shape="3:4:3", epochs=40, random_state=0),
    mirk.MirkClassifier(shape="3:6:2", epochs=40, random_state=0),
]


def _checks():
    for estimator in ESTIMATORS:
        for est, check in check_estimator(estimator, generate_only=True):
            yield est, check
        # Checks that scikit-learn keeps outside the list above.
        name = type(estimator).__name__
        yield estimator, partial(check_n_features_in_after_fitting, name)
        yield estimator, partial(check_dataframe_column_names_consistency, name)


def _name(value):
    if isinstance(value, mirk.MirkRegressor | mirk.MirkClassifier):
        return type(value).__name__
    name = getattr(value, "func", value).__name__
    keywords = getattr(value, "keywords", {})
    return name + "".join(f"[{k}={v}]" for k, v in sorted(keywords.items()))



@pytest.mark.parametrize("estimator, check", list(_checks()), ids=_name)
def test_scikit_learn_check(estimator, check):
    check(estimator)
