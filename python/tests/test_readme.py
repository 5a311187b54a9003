"""The README's Python sessions (fenced ```pycon) print what they show."""

import doctest
import re

from conftest import ROOT


def test_readme_sessions(tmp_path, monkeypatch):
    text = (ROOT / "README.md").read_text()
    sessions = re.findall(r"^```pycon\n(.*?)^```$", text, re.S | re.M)
    assert len(sessions) >= 2
    (tmp_path / "examples").symlink_to(ROOT / "examples")
    monkeypatch.chdir(tmp_path)
    names = {}  # one interpreter for all sessions, as the README reads
    report = []
    for number, session in enumerate(sessions):
        test = doctest.DocTestParser().get_doctest(session, names, f"session {number}", "README.md", 0)
        runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
        runner.run(test, out=report.append, clear_globs=False)
        names.update(test.globs)
    assert not report, "".join(report)
