"""Where the real samples are: TARNWICK_CORPUS_DIR from the environment of the run, else the folder
the build was configured with. A test script that needs them calls exit_unless_present() first, which
ends it with CTest's skip code and the reason when the folder is missing."""
import os
import sys

SKIP = 77


def corpus_dir():
    return os.environ.get("TARNWICK_CORPUS_DIR") or os.environ.get("TARNWICK_CONFIGURED_CORPUS_DIR", "")


def exit_unless_present():
    folder = corpus_dir()
    if not os.path.isfile(os.path.join(folder, "MANIFEST.json")):
        print(f"skipped: no samples at '{folder}' (set TARNWICK_CORPUS_DIR or the CMake setting)")
        sys.exit(SKIP)
    return folder
