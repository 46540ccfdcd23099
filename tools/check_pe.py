#!/usr/bin/env python3
"""Checks built Windows files. Plug-ins: x86-64 PE, one export named
EntryPointFunc, a PIPL resource 16000 in language 1033 whose bytes equal the
PiPL the build generated for that plug-in, and a QZPARAMS resource 16000 in
language 1033 whose bytes equal the parameter description the build generated
for it, a description of the effect the PiPL names. Plug-ins and programs: x86-64, and
nothing imported but Windows system libraries (the compiler's runtime is
linked in statically). With --version, every file also carries a VERSIONINFO
naming the product and giving that version as its file and product version.
With --objdump, no plug-in moves 32- or 64-byte vectors to or from the stack
with aligned instructions (the Windows stack is aligned to 16 bytes only).
With --threaded-rendering 1 (the default) every plug-in declares threaded
rendering (effect spec version 13.25, eGL2 0x08001449), with 0 the form of
hosts before multi-frame rendering (13.20, 0x00001449).
An OpenFX binary (--ofx) is checked as a plug-in is, except that it exports
OfxGetNumberOfPlugins and OfxGetPlugin and nothing else, and has no PiPL.
Usage: check_pe.py [--objdump OBJDUMP] [--version X.Y.Z] [--threaded-rendering 0|1] [--program PROGRAM.exe]...
                   [--ofx BUNDLE.ofx]...
                   PLUGIN.aex PIPL.rc PARAMS.rc [...triples]"""
import json
import re
import struct
import subprocess
import sys


class PE:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, nsect = struct.unpack_from("<HH", d, pe + 4)
        opt_size = struct.unpack_from("<H", d, pe + 20)[0]
        opt = pe + 24
        if struct.unpack_from("<H", d, opt)[0] != 0x20B:
            raise ValueError("not a PE32+ image")
        self.dirs = [struct.unpack_from("<II", d, opt + 112 + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(nsect):
            s = opt + opt_size + 40 * i
            vsize, va, rsize, raw = struct.unpack_from("<IIII", d, s + 8)
            self.sections.append((va, max(vsize, rsize), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address 0x%x is in no section" % rva)

    def cstring(self, rva):
        o = self.offset(rva)
        return self.data[o:self.data.index(b"\0", o)].decode()

    def exports(self):
        rva, size = self.dirs[0]
        if not rva:
            return 0, []
        o = self.offset(rva)
        nfunc, nnames = struct.unpack_from("<II", self.data, o + 20)
        names = struct.unpack_from("<I", self.data, o + 32)[0]
        return nfunc, [self.cstring(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0]) for i in range(nnames)]

    def imports(self):
        rva = self.dirs[1][0]
        names = []
        if not rva:
            return names
        o = self.offset(rva)
        while True:
            name_rva = struct.unpack_from("<I", self.data, o + 12)[0]
            if not name_rva:
                return names
            names.append(self.cstring(name_rva))
            o += 20

    def resource(self, type_name, ident, lang):
        base_rva = self.dirs[2][0]
        if not base_rva:
            raise ValueError("no resources")
        base = self.offset(base_rva)

        def entries(o):
            named, ids = struct.unpack_from("<HH", self.data, o + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, o + 16 + 8 * i)
                if key & 0x80000000:
                    so = base + (key & 0x7FFFFFFF)
                    n = struct.unpack_from("<H", self.data, so)[0]
                    key = self.data[so + 2:so + 2 + 2 * n].decode("utf-16-le")
                yield key, target

        def find(o, want):
            for key, target in entries(o):
                if key == want:
                    return target
            raise ValueError("resource %r not found" % (want,))

        t = find(base, type_name)
        i = find(base + (t & 0x7FFFFFFF), ident)
        leaf = find(base + (i & 0x7FFFFFFF), lang)
        rva, size = struct.unpack_from("<II", self.data, base + leaf)
        o = self.offset(rva)
        return self.data[o:o + size]


def pascal(data):
    return data[1:1 + data[0]].decode("latin-1")


def check_description(pe, rc, pipl):
    data = pe.resource("QZPARAMS", 16000, 1033)
    assert data == rc_bytes(rc), "QZPARAMS resource differs from the generated description"
    description = json.loads(data.decode("utf-8"))
    assert description.get("format") == "qz-param-description" and description.get("version") == 1, \
        "QZPARAMS holds no parameter description of version 1"
    effect = pascal(pipl_property(pipl, "eMNA"))
    assert description.get("effect") == effect, \
        "the parameter description is of %r, not of %r" % (description.get("effect"), effect)
    return len(description["params"])


def rc_bytes(path):
    words = [int(w, 16) for w in re.findall(r"0x([0-9A-Fa-f]{4})", open(path).read().split("BEGIN", 1)[1])]
    return b"".join(struct.pack("<H", w) for w in words)


# Present on every 64-bit Windows.
SYSTEM_LIBRARIES = {"kernel32.dll", "msvcrt.dll", "user32.dll", "shell32.dll", "advapi32.dll", "ntdll.dll",
                    "bcrypt.dll", "ws2_32.dll", "ole32.dll", "shlwapi.dll"}


def check_common(pe):
    assert pe.machine == 0x8664, "machine is 0x%x, not x86-64" % pe.machine
    others = [n for n in pe.imports() if n.lower() not in SYSTEM_LIBRARIES]
    assert not others, "needs libraries that are not part of Windows: %s" % ", ".join(others)


def pipl_property(pipl, key):
    """The data of one PiPL property; keys are stored as little-endian codes."""
    count = struct.unpack_from("<I", pipl, 6)[0]
    at = 10
    for _ in range(count):
        stored, length = pipl[at + 4:at + 8], struct.unpack_from("<I", pipl, at + 12)[0]
        if stored == key.encode()[::-1]:
            return pipl[at + 16:at + 16 + length]
        at += 16 + (length + 3) // 4 * 4
    raise AssertionError("PiPL has no %s property" % key)


RT_VERSION = 16
VERSION_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def check_version(pe, version):
    info = pe.resource(RT_VERSION, 1, 1033)
    fixed = info.find(VERSION_SIGNATURE)
    assert fixed >= 0, "VERSIONINFO has no fixed file information"
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", info, fixed + 8)
    major, minor, patch = (int(n) for n in version.split("."))
    want = ((major << 16) | minor, patch << 16)
    assert (file_ms, file_ls) == want and (product_ms, product_ls) == want, \
        "VERSIONINFO version is not %s" % version
    for text in ("QZ Effects", version):
        assert text.encode("utf-16-le") in info, "VERSIONINFO lacks %r" % text


# A 32- or 64-byte vector moved with an aligned instruction to or from the
# stack: on 64-bit Windows the stack is aligned to 16 bytes only, so such a
# move faults whenever the slot is not 32-byte aligned.
ALIGNED_WIDE_STACK_MOVE = re.compile(
    r"\bv(movap[sd]|movdqa(32|64)?)\s+(%[yz]mm\d+,.*\(%r[sb]p\)|.*\(%r[sb]p\),%[yz]mm\d+)")


def check_vector_spills(path, objdump):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                             capture_output=True, text=True).stdout
    moves = [line.strip() for line in listing.splitlines() if ALIGNED_WIDE_STACK_MOVE.search(line)]
    assert not moves, "aligned wide-vector moves on the stack (%d), e.g. %s" % (len(moves), moves[0])


def main(args):
    failures = 0
    programs = []
    version = None
    objdump = None
    if len(args) >= 2 and args[0] == "--objdump":
        objdump = args[1]
        args = args[2:]
    if len(args) >= 2 and args[0] == "--version":
        version = args[1]
        args = args[2:]
    threaded = True
    if len(args) >= 2 and args[0] == "--threaded-rendering":
        threaded = args[1] == "1"
        args = args[2:]
    if threaded:
        spec, flags2 = (b"\x0d\x00\x19\x00", "13.25"), b"\x49\x14\x00\x08"
    else:
        spec, flags2 = (b"\x0d\x00\x14\x00", "13.20"), b"\x49\x14\x00\x00"
    while len(args) >= 2 and args[0] == "--program":
        programs.append(args[1])
        args = args[2:]
    bundles = []
    while len(args) >= 2 and args[0] == "--ofx":
        bundles.append(args[1])
        args = args[2:]
    for program in programs:
        try:
            pe = PE(program)
            check_common(pe)
            if version:
                check_version(pe, version)
            print("ok   %s" % program)
        except (AssertionError, ValueError, struct.error) as e:
            failures += 1
            print("FAIL %s: %s" % (program, e))
    for binary in bundles:
        try:
            pe = PE(binary)
            check_common(pe)
            nfunc, names = pe.exports()
            assert nfunc == 2 and sorted(names) == ["OfxGetNumberOfPlugins", "OfxGetPlugin"], \
                "exports are %r (%d functions)" % (names, nfunc)
            if version:
                check_version(pe, version)
            if objdump:
                check_vector_spills(binary, objdump)
            print("ok   %s" % binary)
        except (AssertionError, ValueError, struct.error, subprocess.CalledProcessError) as e:
            failures += 1
            print("FAIL %s: %s" % (binary, e))
    if len(args) % 3:
        print("usage: plug-ins come as PLUGIN.aex PIPL.rc PARAMS.rc")
        return 2
    for plugin, rc, params_rc in zip(args[::3], args[1::3], args[2::3]):
        try:
            pe = PE(plugin)
            check_common(pe)
            nfunc, names = pe.exports()
            assert nfunc == 1 and names == ["EntryPointFunc"], "exports are %r (%d functions)" % (names, nfunc)
            pipl = pe.resource("PIPL", 16000, 1033)
            assert pipl == rc_bytes(rc), "PIPL resource differs from the generated PiPL"
            assert pipl[:2] == b"\x01\x00" and len(pipl) in (294, 302, 310, 318), "PiPL size %d" % len(pipl)
            # Two 16-bit values, major first, as the host reads them.
            assert pipl_property(pipl, "ePVR") == b"\x02\x00\x00\x00", "ePVR is not version 2.0"
            assert pipl_property(pipl, "eSVR") == spec[0], "eSVR is not spec version " + spec[1]
            assert pipl_property(pipl, "eGL2") == flags2, "eGL2 is not " + flags2[::-1].hex()
            described = check_description(pe, params_rc, pipl)
            if version:
                check_version(pe, version)
            if objdump:
                check_vector_spills(plugin, objdump)
            print("ok   %s (%d-byte PiPL, %d parameters described)" % (plugin, len(pipl), described))
        except (AssertionError, ValueError, KeyError, struct.error, subprocess.CalledProcessError) as e:
            failures += 1
            print("FAIL %s: %s" % (plugin, e))
    print("%d passed, %d failed" % (len(programs) + len(bundles) + len(args) // 3 - failures, failures))
    return 1 if failures or not args else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
