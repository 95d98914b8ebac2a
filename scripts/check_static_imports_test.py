#!/usr/bin/env python3
"""The import check reads only the import table's DLL names and refuses any
that is no KnownDLL."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_static_imports as check  # noqa: E402

DUMP = """
The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
\tDLL Name: KERNEL32.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t1234  5  CreateFileW
\tDLL Name: api-ms-win-core-synch-l1-2-0.dll
\tDLL Name: %s
\tDLL Name: WS2_32.dll

The Function Table (interpreted .pdata section contents)
\tDLL Name: ignored.dll
"""


def main():
    failures = []
    names = check.static_imports(DUMP % "CRYPT32.dll")
    if names != ["KERNEL32.dll", "api-ms-win-core-synch-l1-2-0.dll", "CRYPT32.dll", "WS2_32.dll"]:
        failures.append(f"import table read as {names}")
    if check.planted_risks(names) != ["CRYPT32.dll"]:
        failures.append(f"CRYPT32 not refused: {check.planted_risks(names)}")
    if check.planted_risks(check.static_imports(DUMP % "ole32.dll")):
        failures.append("a table of KnownDLLs was refused")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
