#!/usr/bin/env python3
"""Checks the Windows program as it ships, from its PE headers: a windowed
program (subsystem 2, no console of its own), a resource section holding the
application manifest and the version information, no debug sections, and a
debug link naming the debug file beside it, which matches it and holds the
debug data.

    check_release_exe.py OBJDUMP PROGRAM [--version X.Y.Z.W]
        -> exit 0, or 1 with one line per fault (2: objdump failed)
"""
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

WINDOWS_GUI = 2
RT_VERSION = 16
RT_MANIFEST = 24
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class ObjdumpFailed(Exception):
    pass


def objdump(tool, option, path):
    done = subprocess.run([tool, option, path], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise ObjdumpFailed(done.stderr.strip() or f"{tool} {option} {path} failed")
    return done.stdout


def header_value(private_headers, name):
    """A hexadecimal field of `objdump -p` (Subsystem, ImageBase), or None."""
    match = re.search(rf"^{name}\s+([0-9a-fA-F]+)\b", private_headers, re.MULTILINE)
    return int(match.group(1), 16) if match else None


def sections(section_headers):
    """The sections of `objdump -h`: name -> (size, vma, file offset)."""
    found = {}
    for line in section_headers.splitlines():
        match = re.match(r"\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s", line)
        if match:
            found[match.group(1)] = tuple(int(match.group(n), 16) for n in (2, 3, 4))
    return found


def debug_sections(names):
    return [name for name in names if name.startswith((".debug", ".zdebug"))]


def resources(rsrc, section_rva):
    """The resource section's data by type id: the first name and language of
    each type (the program holds one of each). Raises ValueError on a
    directory that points outside the section."""
    def directory(offset):
        if offset + 16 > len(rsrc):
            raise ValueError(f"resource directory at {offset:#x} is outside the section")
        named, numbered = struct.unpack_from("<HH", rsrc, offset + 12)
        entries = []
        for index in range(named + numbered):
            at = offset + 16 + 8 * index
            if at + 8 > len(rsrc):
                raise ValueError(f"resource entry at {at:#x} is outside the section")
            name, target = struct.unpack_from("<II", rsrc, at)
            entries.append((None if name & 0x80000000 else name, target))
        return entries

    def first_leaf(target):
        for _ in range(3):  # type, name, language
            if not target & 0x80000000:
                break
            entries = directory(target & 0x7FFFFFFF)
            if not entries:
                return None
            target = entries[0][1]
        if target & 0x80000000 or target + 16 > len(rsrc):
            raise ValueError(f"resource data entry at {target & 0x7FFFFFFF:#x} is not a leaf in the section")
        rva, size = struct.unpack_from("<II", rsrc, target)
        start = rva - section_rva
        if start < 0 or start + size > len(rsrc):
            raise ValueError(f"resource data at RVA {rva:#x} is outside the section")
        return rsrc[start:start + size]

    found = {}
    for type_id, target in directory(0):
        if type_id is not None:
            data = first_leaf(target)
            if data is not None:
                found[type_id] = data
    return found


def manifest_fault(data):
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return f"the manifest is not well-formed XML ({error})"
    if not root.tag.endswith("assembly"):
        return f"the manifest's root is {root.tag}, not an assembly"
    return None


def file_version(data):
    """The file version of a VS_VERSIONINFO block, or None when it is none."""
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    if data[6:6 + len(key)] != key:
        return None
    fixed = (6 + len(key) + 3) & ~3
    if len(data) < fixed + 16:
        return None
    signature, _, most, least = struct.unpack_from("<IIII", data, fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        return None
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def debug_link(contents):
    """The file name and CRC-32 of a .gnu_debuglink section's contents."""
    end = contents.find(b"\0")
    if end <= 0:
        return None, None
    crc_at = (end + 4) & ~3
    if len(contents) < crc_at + 4:
        return contents[:end].decode("utf-8", "replace"), None
    return contents[:end].decode("utf-8", "replace"), struct.unpack_from("<I", contents, crc_at)[0]


def file_crc(path):
    crc = 0
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            crc = zlib.crc32(block, crc)
    return crc


def read_section(path, section):
    size, _, offset = section
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read(size)


def faults(tool, program, version=None):
    found = []
    private_headers = objdump(tool, "-p", program)
    subsystem = header_value(private_headers, "Subsystem")
    if subsystem != WINDOWS_GUI:
        found.append(f"subsystem {subsystem}, not {WINDOWS_GUI} (Windows GUI): the program would open a console "
                     "window (link it with -mwindows)")

    listed = sections(objdump(tool, "-h", program))
    debug = debug_sections(listed)
    if debug:
        found.append(f"debug sections left in the program: {', '.join(debug)}")

    if ".rsrc" not in listed:
        found.append("no resource section (.rsrc)")
    else:
        image_base = header_value(private_headers, "ImageBase") or 0
        try:
            held = resources(read_section(program, listed[".rsrc"]), listed[".rsrc"][1] - image_base)
        except ValueError as error:
            found.append(f"the resource section cannot be read: {error}")
            held = None
        if held is not None:
            if RT_MANIFEST not in held:
                found.append("no application manifest (RT_MANIFEST) among the resources")
            else:
                fault = manifest_fault(held[RT_MANIFEST])
                if fault:
                    found.append(fault)
            if RT_VERSION not in held:
                found.append("no version information (RT_VERSION) among the resources")
            else:
                held_version = file_version(held[RT_VERSION])
                if held_version is None:
                    found.append("the version information is no VS_VERSIONINFO block")
                elif version and held_version != version:
                    found.append(f"the version information says {held_version}, the build is {version}")

    if ".gnu_debuglink" not in listed:
        found.append("no debug link (.gnu_debuglink) to the debug file")
    else:
        name, crc = debug_link(read_section(program, listed[".gnu_debuglink"]))
        expected = os.path.basename(program) + ".debug"
        debug_file = os.path.join(os.path.dirname(program), expected)
        if name != expected:
            found.append(f"the debug link names {name!r}, not {expected!r}")
        elif not os.path.isfile(debug_file):
            found.append(f"the debug file {debug_file} is missing")
        elif crc != file_crc(debug_file):
            found.append(f"the debug file {debug_file} does not match the program's debug link (left from another build)")
        elif ".debug_info" not in sections(objdump(tool, "-h", debug_file)):
            found.append(f"the debug file {debug_file} holds no debug data (.debug_info)")
    return found


def main(argv):
    arguments = argv[1:]
    version = None
    if len(arguments) == 4 and arguments[2] == "--version":
        version = arguments[3]
        arguments = arguments[:2]
    if len(arguments) != 2:
        print("usage: check_release_exe.py OBJDUMP PROGRAM [--version X.Y.Z.W]", file=sys.stderr)
        return 2
    tool, program = arguments
    try:
        found = faults(tool, program, version)
    except (ObjdumpFailed, OSError, subprocess.TimeoutExpired) as error:
        print(f"{program}: {error}", file=sys.stderr)
        return 2
    for fault in found:
        print(f"{program}: {fault}")
    if found:
        return 1
    print(f"{program}: a windowed program with its manifest and version information, its debug data in "
          f"{os.path.basename(program)}.debug ({os.path.getsize(program)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
