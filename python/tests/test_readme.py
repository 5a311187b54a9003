"""The README's Python sessions print what they show."""

import doctest
import re

from conftest import ROOT


def test_readme_sessions(tmp_path, monkeypatch):
    text = (ROOT / "README.md").read_text()
    sessions = [b for b in re.findall(r"```\n(.*?)```", text, re.S) if b.startswith(">>> ")]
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
