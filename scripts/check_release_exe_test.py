#!/usr/bin/env python3
"""The release check passes the program as built and fails each copy of it
spoilt in one way: made a console program, left with debug sections, its
manifest or version information missing, its debug file stale or missing,
or built with another version number.

    check_release_exe_test.py OBJDUMP OBJCOPY PROGRAM VERSION
"""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_release_exe as check  # noqa: E402


def patch_subsystem(path, value):
    with open(path, "r+b") as f:
        f.seek(0x3C)
        pe_header = struct.unpack("<I", f.read(4))[0]
        # The signature (4 bytes) and the file header (20), then the
        # optional header, whose subsystem field is at 68.
        f.seek(pe_header + 4 + 20 + 68)
        f.write(struct.pack("<H", value))


def patch_resource_type(tool, path, old, new):
    """Renumbers a resource type of the top-level directory in place."""
    _, _, offset = check.sections(check.objdump(tool, "-h", path))[".rsrc"]
    with open(path, "r+b") as f:
        f.seek(offset + 12)
        named, numbered = struct.unpack("<HH", f.read(4))
        for index in range(named + numbered):
            f.seek(offset + 16 + 8 * index)
            if struct.unpack("<I", f.read(4))[0] == old:
                f.seek(offset + 16 + 8 * index)
                f.write(struct.pack("<I", new))
                return
    raise AssertionError(f"no resource type {old} in {path}")


def main(argv):
    objdump, objcopy, program, version = argv[1:5]
    work = tempfile.mkdtemp(prefix="wendlow-release-check-")
    failures = []

    def copy(case):
        folder = os.path.join(work, case)
        os.makedirs(folder)
        target = os.path.join(folder, os.path.basename(program))
        shutil.copy2(program, target)
        # The debug file is large and read only: a link to it will do.
        os.symlink(os.path.abspath(program + ".debug"), target + ".debug")
        return target

    def expect(case, path, wanted, checked_version=version):
        found = check.faults(objdump, path, checked_version)
        if wanted is None and found:
            failures.append(f"{case}: refused: {found}")
        elif wanted is not None and not any(wanted in fault for fault in found):
            failures.append(f"{case}: no fault naming {wanted!r} in {found}")

    try:
        expect("as built", copy("built"), None)

        console = copy("console")
        patch_subsystem(console, 3)
        expect("console program", console, "subsystem 3")

        unstripped = copy("unstripped")
        blob = os.path.join(work, "blob")
        with open(blob, "wb") as f:
            f.write(b"\0" * 64)
        subprocess.run([objcopy, f"--add-section=.debug_info={blob}",
                        "--set-section-flags=.debug_info=readonly,debug", unstripped], check=True, timeout=300,
                       capture_output=True)
        expect("unstripped program", unstripped, "debug sections left in the program: .debug_info")

        no_manifest = copy("no-manifest")
        patch_resource_type(objdump, no_manifest, check.RT_MANIFEST, 0x7F)
        expect("no manifest", no_manifest, "no application manifest")

        no_version = copy("no-version")
        patch_resource_type(objdump, no_version, check.RT_VERSION, 0x7E)
        expect("no version information", no_version, "no version information")

        expect("another version", copy("other-version"), "the build is 0.0.0.1", "0.0.0.1")

        stale = copy("stale")
        os.remove(stale + ".debug")
        with open(stale + ".debug", "wb") as f:
            f.write(b"the debug data of another build")
        expect("stale debug file", stale, "does not match")

        missing = copy("missing")
        os.remove(missing + ".debug")
        expect("missing debug file", missing, "is missing")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print(failure)
    if not failures:
        print("the release check passes the program and refuses each spoilt copy")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
