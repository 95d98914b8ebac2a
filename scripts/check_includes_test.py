#!/usr/bin/env python3
"""The include check fails on an upward include, with its file and line, and
passes a tree whose includes all point down."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_includes.py")


def run(files):
    with tempfile.TemporaryDirectory() as top:
        for name, text in files.items():
            path = pathlib.Path(top, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        result = subprocess.run([sys.executable, str(CHECK), top], capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout


def main():
    failures = []
    code, out = run({
        "source/WLCore/a.cpp": '#include "platform/clock.h"\n#include "WLCore/a.h"\n',
        "source/tracking/b.cpp": '#include "network/request.h"\n#include "ui_core/ui.h"\n',
        "tests/network/c_test.cpp": '#include "support/mock_service.h"\n#include "network/request.h"\n',
        "source/desktop/shell/d.cpp": '#include "desktop/ui/desktop_ui.h"\n#include "tracking/daemon.h"\n',
        "source/desktop/main.cpp": '#include "desktop/shell/d.h"\n#include "desktop/headless_ui.h"\n',
        "tests/desktop/ui/e_test.cpp": '#include "desktop/ui/desktop_ui.h"\n',
    })
    if code != 0:
        failures.append(f"a downward tree was refused: {out}")
    code, out = run({
        "source/network/a.cpp": '#include <string>\n\n#include "tracking/logger.h"\n',
        "tests/WLCore/b_test.cpp": '#include "desktop/main.h"\n',
        "source/WLCore/c.cpp": '#include "platform/linux/x11.h"\n',
        "source/desktop/ui/d.cpp": '#include "desktop/ui/d.h"\n#include "desktop/shell/tray.h"\n',
        "source/desktop/ui/e.cpp": '#include "desktop/headless_ui.h"\n',
        "tests/desktop/ui/f_test.cpp": '#include "desktop/shell/tray.h"\n',
        "source/desktop/shell/g.cpp": '#include "desktop/headless_ui.h"\n',
    })
    if code != 1:
        failures.append(f"an upward tree passed (exit {code})")
    for expected in ("source/network/a.cpp:3:", "tests/WLCore/b_test.cpp:1:", "source/WLCore/c.cpp:1:",
                     "source/desktop/ui/d.cpp:2:", "source/desktop/ui/e.cpp:1:", "tests/desktop/ui/f_test.cpp:1:",
                     "source/desktop/shell/g.cpp:1:"):
        if expected not in out:
            failures.append(f"no fault named {expected}: {out}")
    if "source/desktop/ui/d.cpp:1:" in out:
        failures.append(f"desktop/ui refused its own header: {out}")
    for failure in failures:
        print(failure)
    if not failures:
        print("the include check refuses upward includes and passes downward ones")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
