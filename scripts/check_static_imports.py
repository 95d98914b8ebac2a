#!/usr/bin/env python3
"""Checks that a Windows program imports at start only the system's
KnownDLLs, which the loader takes from the system folder whatever lies
beside the program. Any other DLL in the import table would be looked for in
the program's own folder first, where a planted copy would be loaded; such a
library is delay-loaded instead (cmake/DelayImports.cmake).

    check_static_imports.py OBJDUMP PROGRAM   -> exit 0, or 1 naming each DLL
"""
import re
import subprocess
import sys

# HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs on
# Windows 10 and 11, and ntdll, which every process has loaded first.
KNOWN_DLLS = {
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus", "imagehlp", "imm32",
    "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ntdll", "ole32", "oleaut32", "psapi", "rpcrt4", "sechost",
    "setupapi", "shcore", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
}
# API sets are resolved by the loader's own schema, never searched for.
API_SET = re.compile(r"^(api|ext)-ms-", re.IGNORECASE)


def static_imports(objdump_text):
    """The DLL names of the import table (not of the delay-import table)."""
    names = []
    in_imports = False
    for line in objdump_text.splitlines():
        if line.startswith("The Import Tables"):
            in_imports = True
        elif line.startswith("The ") and in_imports:
            in_imports = False
        elif in_imports:
            match = re.match(r"\s*DLL Name:\s*(\S+)", line)
            if match:
                names.append(match.group(1))
    return names


def planted_risks(names):
    risky = []
    for name in names:
        stem = name.lower()
        if stem.endswith(".dll"):
            stem = stem[:-4]
        if stem not in KNOWN_DLLS and not API_SET.match(stem):
            risky.append(name)
    return risky


def main(argv):
    if len(argv) != 3:
        print("usage: check_static_imports.py OBJDUMP PROGRAM", file=sys.stderr)
        return 2
    dump = subprocess.run([argv[1], "-p", argv[2]], capture_output=True, text=True, timeout=120)
    if dump.returncode != 0:
        print(dump.stderr, file=sys.stderr)
        return 2
    names = static_imports(dump.stdout)
    if not names:
        print(f"{argv[2]}: no import table found")
        return 1
    risky = planted_risks(names)
    for name in risky:
        print(f"{argv[2]}: imports {name} at start, which is no KnownDLL: add it to "
              "WENDLOW_DELAY_LOADED_LIBRARIES (source/platform/CMakeLists.txt)")
    if risky:
        return 1
    print(f"{argv[2]}: imports at start only KnownDLLs ({', '.join(names)})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
