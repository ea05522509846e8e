"""Runs the end-to-end UI scenarios against one build's `tolvena` and
`tolvena-standin`. Run it inside ui_session.sh:

    e2e/ui/ui_session.sh /usr/bin/python3 e2e/ui/run_suite.py \
        --app build/x/app/tolvena --standin build/x/standin/tolvena-standin \
        [--standin-state DIR] [--artifacts DIR] [unittest names or -k patterns]

--standin-state keeps the stand-in's generated media between runs (the first
start in a new directory spends tens of seconds making it); --artifacts keeps
the app logs and, for a failing scenario, a screenshot and the accessible
tree.
"""

import argparse
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--standin-state")
    parser.add_argument("--artifacts")
    parser.add_argument("-k", action="append", default=[], dest="patterns",
                        help="only tests whose name contains this")
    parser.add_argument("-v", action="store_true", dest="verbose")
    parser.add_argument("tests", nargs="*", help="test names (module.Class.test)")
    args = parser.parse_args()

    for name in ("app", "standin"):
        path = Path(getattr(args, name)).resolve()
        if not os.access(path, os.X_OK):
            parser.error(f"--{name} {path} is not an executable")
        harness.CONFIG[name] = str(path)
    if args.standin_state:
        harness.CONFIG["standin_state"] = str(Path(args.standin_state).resolve())
    artifacts = args.artifacts or tempfile.mkdtemp(prefix="tolvena-ui-")
    harness.CONFIG["artifacts"] = str(Path(artifacts).resolve())
    Path(harness.CONFIG["artifacts"]).mkdir(parents=True, exist_ok=True)
    shutil.rmtree(Path(harness.CONFIG["artifacts"]) / "failures", ignore_errors=True)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
    if args.tests:
        suite = loader.loadTestsFromNames(args.tests)
    else:
        suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    runner = unittest.TextTestRunner(verbosity=2, stream=sys.stdout, buffer=False)
    try:
        result = runner.run(suite)
    finally:
        harness.shutdown()
    print(f"ui: logs and failure evidence in {harness.CONFIG['artifacts']}")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
