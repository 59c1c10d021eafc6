#!/usr/bin/env python3
"""Checks the cross-built 64-bit Windows module against this build's Linux module.

    wine_checks.py OPTIONS prefix          makes a fresh Wine prefix inside the Windows build folder
    wine_checks.py OPTIONS stop            ends the prefix's wineserver
    wine_checks.py OPTIONS exports         the module exports exactly the three VST3 entry points
    wine_checks.py OPTIONS imports         the module and the host import Windows system DLLs only
    wine_checks.py OPTIONS info            the Windows host under Wine sees what the Linux host sees
    wine_checks.py OPTIONS render CASE     the Windows render of a fixed input matches the Linux one
    wine_checks.py OPTIONS capture-path    a state naming a capture in a folder with a non-ASCII name
                                           restores with its capture, as at a plain path
    wine_checks.py OPTIONS damaged-chunk   the Windows host survives chunks whose private data length
                                           is wrong, and restores the plug-in's state from them

The Windows module and zeqgrit-host.exe come from scripts/build-windows.sh. Without them every check
exits with 77 (skipped), unless ZEQGRIT_REQUIRE_WINDOWS=1 asks for a failure instead. Wine runs
headless (no display), quiet, and with HOME pointed into the work folder, so that neither host's
module touches the real user's Documents.
"""

import argparse
import array
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path
from xml.etree import ElementTree
from xml.sax.saxutils import quoteattr

SKIPPED = 77

EXPECTED_EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}

# DLLs that every 64-bit Windows installation has in its system folder. Anything else (the MinGW
# runtimes libstdc++-6, libgcc_s_seh-1, libwinpthread-1, or zlib1, libpng16) would have to be
# shipped beside the module, and a host loading it from its plug-in folder would not find it.
WINDOWS_SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "d3d11.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "setupapi.dll", "shcore.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll",
    "winhttp.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
}

# Settings rendered by both builds: the defaults, the other valve mode, the three-band chord mode,
# and a fully dry mix (the dry path, delayed by the latency).
RENDER_CASES = {
    "defaults": [],
    "tanh": ["Valve Mode=tanh"],
    "three-band-chord": ["Chord Mode=on", "Chord Bands=3"],
    "mix-0": ["Mix=0"],
}

TOLERANCE = 1e-5

# A folder name outside every ANSI code page: Latin accents, a CJK character and an umlaut.
NON_ASCII_FOLDER = "Jos\u00e9 \u58f0 \u00fc"
WINESERVER_IDLE_SECONDS = 300
RATE = 48000
INPUT_SECONDS = 1.5


class CheckFailed(Exception):
    pass


def windows_path(path):
    """The path as a Windows program under Wine names it (Wine maps drive Z: to the root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Builds:
    def __init__(self, args):
        self.win = Path(args.windows_build).resolve()
        self.win_bundle = self.win / "ZeqGrit_artefacts" / "Release" / "VST3" / "Zeq-Grit.vst3"
        self.win_module = self.win_bundle / "Contents" / "x86_64-win" / "Zeq-Grit.vst3"
        self.win_host = self.win / "zeqgrit-host.exe"
        self.prefix = self.win / "wineprefix"
        self.linux_host = Path(args.linux_host).resolve()
        self.linux_bundle = Path(args.linux_bundle).resolve()
        self.work = Path(args.work).resolve()
        self.home = self.work / "home"
        self.objdump = args.objdump
        self.capture = Path(args.capture).resolve() if args.capture else None

    def require_windows_build(self):
        missing = [p for p in (self.win_module, self.win_host) if not p.is_file()]
        if missing:
            message = "no Windows build (run scripts/build-windows.sh): missing " + ", ".join(map(str, missing))
            if os.environ.get("ZEQGRIT_REQUIRE_WINDOWS") == "1":
                raise CheckFailed(message)
            print("SKIPPED: " + message)
            sys.exit(SKIPPED)

    def environment(self, wine):
        env = dict(os.environ)
        env["HOME"] = str(self.home)
        if wine:
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(name, None)
            env.update(WINEPREFIX=str(self.prefix), WINEARCH="win64", WINEDEBUG="-all",
                       # No Mono or Gecko installer: nothing here needs them, and they would ask.
                       WINEDLLOVERRIDES="mscoree,mshtml=")
            # Wine reads Unix file names and arguments in the locale's character set: a UTF-8 one
            # keeps non-ASCII names intact on their way in.
            current = env.get("LC_ALL") or env.get("LC_CTYPE") or env.get("LANG") or ""
            if "utf-8" not in current.lower() and "utf8" not in current.lower():
                env["LC_ALL"] = "C.UTF-8"
        return env

    def run(self, command, wine=False, timeout=300, env=None):
        self.home.mkdir(parents=True, exist_ok=True)
        if wine:
            command = ["wine"] + command
        if env is None:
            env = self.environment(wine)
        # Files, not pipes: wine's wineserver inherits them and would keep a pipe open after the
        # program has finished.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            code = subprocess.run(command, env=env, cwd=self.work, timeout=timeout,
                                  stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        if code != 0:
            raise CheckFailed("{} exited with {}\n{}{}".format(" ".join(map(str, command)), code, stdout, stderr))
        return stdout

    def stop_wine(self):
        subprocess.run(["wineserver", "-k"], env=self.environment(True), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def objdump_private_headers(builds, path):
    return subprocess.run([builds.objdump, "-p", str(path)], check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def exported_names(dump):
    names, inside = [], False
    for line in dump.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            inside = True
        elif inside:
            if not line.strip():
                break
            names.append(line.split("]", 1)[1].strip())
    return names


def imported_dlls(dump):
    return [line.split("DLL Name:", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line]


def check_exports(builds):
    names = exported_names(objdump_private_headers(builds, builds.win_module))
    print("exports:", ", ".join(names))
    if sorted(names) != sorted(EXPECTED_EXPORTS):
        raise CheckFailed("the module exports {} instead of exactly {}".format(sorted(names), sorted(EXPECTED_EXPORTS)))


def check_imports(builds):
    for binary in (builds.win_module, builds.win_host):
        dlls = imported_dlls(objdump_private_headers(builds, binary))
        print("{} imports: {}".format(binary.name, ", ".join(dlls)))
        if not dlls:
            raise CheckFailed("found no import table in " + str(binary))
        foreign = [d for d in dlls if d.lower() not in WINDOWS_SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
        if foreign:
            raise CheckFailed("{} needs DLLs that Windows does not have: {}".format(binary, ", ".join(foreign)))


def make_prefix(builds):
    if builds.prefix.exists():
        builds.stop_wine()
        shutil.rmtree(builds.prefix)
    builds.run(["wineboot", "--init"], wine=True, timeout=600)
    # The registry reaches the disk when the wineserver shuts down.
    builds.run(["wineserver", "--wait"], timeout=120, env=builds.environment(True))
    if not (builds.prefix / "system.reg").is_file():
        raise CheckFailed("wineboot made no prefix in " + str(builds.prefix))
    # A server kept running between the checks spares each of them Wine's start-up (seconds);
    # the "stop" check ends it, and it ends itself after some idle minutes if that never runs.
    builds.run(["wineserver", "--persistent=" + str(WINESERVER_IDLE_SECONDS)], timeout=60,
               env=builds.environment(True))
    print("fresh Wine prefix:", builds.prefix)


def host_info(builds, windows):
    if windows:
        text = builds.run([str(builds.win_host), "info", windows_path(builds.win_bundle)], wine=True)
    else:
        text = builds.run([str(builds.linux_host), "info", str(builds.linux_bundle)])
    return json.loads(text)


def check_info(builds):
    linux, windows = host_info(builds, False), host_info(builds, True)
    problems = []

    expected = {"vendor": "Morvellian Tech", "name": "Zeq-Grit", "version": "1.3.0", "category": "Fx"}
    for key, value in expected.items():
        if windows.get(key) != value:
            problems.append("{} is {!r}, not {!r}".format(key, windows.get(key), value))

    for key in ("uid", "latencySamples", "layouts"):
        if windows.get(key) != linux.get(key):
            problems.append("{}: Windows {!r}, Linux {!r}".format(key, windows.get(key), linux.get(key)))

    win_params, linux_params = windows.get("parameters", []), linux.get("parameters", [])
    # The 32 of the effect and the framework's own "Bypass".
    if len(win_params) != 33:
        problems.append("the Windows host lists {} parameters, not 33".format(len(win_params)))
    if len(win_params) != len(linux_params):
        problems.append("{} parameters on Windows, {} on Linux".format(len(win_params), len(linux_params)))

    for w, l in zip(win_params, linux_params):
        for key in ("index", "name", "text", "label", "automatable", "steps"):
            if w.get(key) != l.get(key):
                problems.append("parameter {} {}: Windows {!r}, Linux {!r}".format(l.get("index"), key, w.get(key), l.get(key)))
        for key in ("default", "value"):
            if abs(float(w.get(key, math.nan)) - float(l.get(key, math.nan))) > 1e-6 or math.isnan(float(w.get(key, math.nan))):
                problems.append("parameter {} {}: Windows {!r}, Linux {!r}".format(l.get("index"), key, w.get(key), l.get(key)))

    print("Windows host lists {} parameters: {}".format(len(win_params), ", ".join(p.get("name", "?") for p in win_params)))
    if problems:
        raise CheckFailed("the Windows host under Wine sees another plug-in:\n  " + "\n  ".join(problems))


def write_float_wav(path, channels):
    frames = len(channels[0])
    interleaved = array.array("f", (channels[c][i] for i in range(frames) for c in range(len(channels))))
    if sys.byteorder != "little":
        interleaved.byteswap()
    data = interleaved.tobytes()
    block_align = 4 * len(channels)
    fmt = struct.pack("<HHIIHH", 3, len(channels), RATE, RATE * block_align, block_align, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """(rate, channels as lists of floats) of a 32-bit float WAV file."""
    blob = Path(path).read_bytes()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise CheckFailed("{} is not a WAV file".format(path))
    fmt, data, pos = None, None, 12
    while pos + 8 <= len(blob):
        ident, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if ident == b"fmt ":
            fmt = body
        elif ident == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise CheckFailed("{} has no fmt or data chunk".format(path))
    tag, count, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits != 32:
        raise CheckFailed("{} is not 32-bit float (format {}, {} bits)".format(path, tag, bits))
    samples = array.array("f")
    samples.frombytes(data[:len(data) - len(data) % 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, [samples[c::count].tolist() for c in range(count)]


def make_input(path):
    """A fixed stereo signal that drives every stage: two partials and a little noise under a
    swell that goes from quiet to near full scale and back."""
    frames = int(RATE * INPUT_SECONDS)
    seed = 12345
    left, right = [], []
    for i in range(frames):
        t = i / RATE
        swell = 0.05 + 0.85 * math.sin(math.pi * t / INPUT_SECONDS) ** 2
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF - 0.5) * 0.04
        a = math.sin(2 * math.pi * 110.0 * t)
        b = math.sin(2 * math.pi * 711.9 * t + 0.3)
        left.append(swell * (0.7 * a + 0.25 * b) + noise)
        right.append(swell * (0.6 * a - 0.3 * b) - noise)
    partial = path.with_suffix(".partial")
    write_float_wav(partial, [left, right])
    os.replace(partial, path)


def compare_renders(linux_wav, windows_wav):
    """Returns (largest difference, first differing sample, peak) or raises on a mismatch of shape."""
    lrate, lch = read_float_wav(linux_wav)
    wrate, wch = read_float_wav(windows_wav)
    if (lrate, len(lch), len(lch[0])) != (wrate, len(wch), len(wch[0])):
        raise CheckFailed("Linux render is {} Hz x {} ch x {} frames, Windows render {} Hz x {} ch x {} frames".format(
            lrate, len(lch), len(lch[0]), wrate, len(wch), len(wch[0])))
    worst, where, peak = 0.0, None, 0.0
    for c, (lc, wc) in enumerate(zip(lch, wch)):
        for i, (l, w) in enumerate(zip(lc, wc)):
            if not (math.isfinite(l) and math.isfinite(w)):
                raise CheckFailed("non-finite sample at channel {} frame {}: Linux {}, Windows {}".format(c, i, l, w))
            peak = max(peak, abs(l))
            d = abs(l - w)
            if d > worst:
                worst, where = d, (c, i, l, w)
    return worst, where, peak


def check_render(builds, case):
    settings = RENDER_CASES[case]
    builds.work.mkdir(parents=True, exist_ok=True)
    source = builds.work / "input.wav"
    make_input(source)

    sets = [arg for s in settings for arg in ("--set", s)]
    linux_out = builds.work / "linux-{}.wav".format(case)
    windows_out = builds.work / "windows-{}.wav".format(case)
    for f in (linux_out, windows_out):
        f.unlink(missing_ok=True)

    builds.run([str(builds.linux_host), "render", str(builds.linux_bundle), "--in", str(source),
                "--out", str(linux_out)] + sets)
    builds.run([str(builds.win_host), "render", windows_path(builds.win_bundle), "--in", windows_path(source),
                "--out", windows_path(windows_out)] + sets, wine=True)

    worst, where, peak = compare_renders(linux_out, windows_out)
    print("{} ({}): largest difference {:.3g}, peak {:.3f}".format(case, ", ".join(settings) or "defaults", worst, peak))
    if peak < 1e-3:
        raise CheckFailed("the Linux render is silent, so the comparison proves nothing")
    if worst > TOLERANCE:
        # Tell a platform difference from a render that is not repeatable on Linux either.
        again = builds.work / "linux-{}-again.wav".format(case)
        builds.run([str(builds.linux_host), "render", str(builds.linux_bundle), "--in", str(source),
                    "--out", str(again)] + sets)
        repeat, _, _ = compare_renders(linux_out, again)
        c, i, l, w = where
        raise CheckFailed("Windows render differs by {:.3g} (> {}) at channel {} frame {}: Linux {}, Windows {}; "
                          "two Linux renders differ by {:.3g}".format(worst, TOLERANCE, c, i, l, w, repeat))


def state_chunk(nam_model):
    """A host state chunk as the plug-in frames it: "VC2!", the text's length, the UTF-8 text."""
    text = '<?xml version="1.0" encoding="UTF-8"?> <state namModel={}/>'.format(quoteattr(nam_model)).encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


def nam_model_of(chunk_path):
    """The capture path that a saved state chunk names."""
    blob = Path(chunk_path).read_bytes()
    if blob[:4] != b"VC2!":
        raise CheckFailed("{} is not a state chunk".format(chunk_path))
    length = struct.unpack("<I", blob[4:8])[0]
    root = ElementTree.fromstring(blob[8:8 + length].decode("utf-8"))
    return root.get("namModel")


def largest_difference(a_wav, b_wav):
    _, a = read_float_wav(a_wav)
    _, b = read_float_wav(b_wav)
    if (len(a), len(a[0])) != (len(b), len(b[0])):
        raise CheckFailed("{} and {} differ in shape".format(a_wav, b_wav))
    return max(abs(x - y) for ca, cb in zip(a, b) for x, y in zip(ca, cb))


def check_capture_path(builds):
    """The Windows host restores a state naming a capture in a folder whose name is not ASCII and
    renders as with the same capture at a plain path, unlike with no capture; a state it saved
    restores the capture again; and the Linux build, given the same folder, renders the same."""
    if builds.capture is None:
        raise CheckFailed("capture-path needs --capture")
    root = builds.work / "capture-path"
    if root.exists():
        shutil.rmtree(root)
    plain_dir, foreign_dir = root / "plain", root / NON_ASCII_FOLDER
    for folder in (plain_dir, foreign_dir):
        folder.mkdir(parents=True)
        shutil.copyfile(builds.capture, folder / "amp.nam")

    def render(host, name, state_dir, nam_model, state_in=None):
        windows = host == "windows"
        state = state_in
        if state is None:
            state = state_dir / (name + ".state")
            state.write_bytes(state_chunk(nam_model))
        out, saved = root / (name + ".wav"), root / (name + ".saved")
        for f in (out, saved):
            f.unlink(missing_ok=True)
        name_of = windows_path if windows else str
        command = ["render", name_of(builds.win_bundle if windows else builds.linux_bundle),
                   "--seconds", "0.5", "--set", "Chord Test=on", "--state-in", name_of(state),
                   "--out", name_of(out), "--state-out", name_of(saved)]
        builds.run([str(builds.win_host if windows else builds.linux_host)] + command, wine=windows)
        if not saved.is_file():
            raise CheckFailed("the {} host saved no state for {}".format(host, name))
        return out, saved

    # The state files of the non-ASCII case sit in that folder too: the host's own arguments name it.
    win_plain, _ = render("windows", "windows-plain", root, windows_path(plain_dir / "amp.nam"))
    win_foreign, win_saved = render("windows", "windows-foreign", foreign_dir,
                                    windows_path(foreign_dir / "amp.nam"))
    win_none, _ = render("windows", "windows-none", root, "")
    win_again, _ = render("windows", "windows-again", root, None, state_in=win_saved)
    linux_foreign, _ = render("linux", "linux-foreign", foreign_dir, str(foreign_dir / "amp.nam"))

    _, channels = read_float_wav(win_plain)
    peak = max(abs(x) for c in channels for x in c)
    same = largest_difference(win_foreign, win_plain)
    without = largest_difference(win_none, win_plain)
    again = largest_difference(win_again, win_plain)
    across = largest_difference(linux_foreign, win_foreign)
    saved_model = nam_model_of(win_saved)
    print("peak {:.3f}; non-ASCII folder vs plain: {:.3g}; no capture vs plain: {:.3g}; restored from the "
          "saved state vs plain: {:.3g}; Linux vs Windows: {:.3g}; saved namModel {!r}".format(
              peak, same, without, again, across, saved_model))

    if peak < 1e-3:
        raise CheckFailed("the render is silent, so the comparison proves nothing")
    if without < 1e-2:
        raise CheckFailed("the capture does not change the render, so the comparison proves nothing")
    if same != 0.0:
        raise CheckFailed("with the capture in {!r} the render differs from the plain path's by {:.3g}".format(
            NON_ASCII_FOLDER, same))
    if saved_model != windows_path(foreign_dir / "amp.nam"):
        raise CheckFailed("the saved state names {!r}".format(saved_model))
    if again != 0.0:
        raise CheckFailed("the state saved by the Windows host restores a render {:.3g} away".format(again))
    if across > TOLERANCE:
        raise CheckFailed("the Linux render of the same capture differs by {:.3g}".format(across))


def check_damaged_chunk(builds):
    """The Windows host restores chunks whose trailing private data length is wrong, as a damaged
    project hands them over: it exits normally and the plug-in's own state comes through."""
    root = builds.work / "damaged-chunk"
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    saved = root / "saved.state"
    host, bundle = str(builds.win_host), windows_path(builds.win_bundle)
    builds.run([host, "render", bundle, "--seconds", "0.05", "--set", "Drive=12", "--out",
                windows_path(root / "first.wav"), "--state-out", windows_path(saved)], wine=True)
    chunk = saved.read_bytes()
    tag = b"JUCEPrivateData"
    if not chunk.endswith(tag):
        raise CheckFailed("the saved chunk does not end with the framework's private data")

    for length in (0x100000, 0x1000000, 0xFFFFFFFFFFFFFFFF):
        damaged, restored = root / "damaged.state", root / "restored.state"
        damaged.write_bytes(chunk[:-len(tag) - 8] + struct.pack("<Q", length) + tag)
        restored.unlink(missing_ok=True)
        builds.run([host, "render", bundle, "--seconds", "0.05", "--state-in", windows_path(damaged),
                    "--out", windows_path(root / "damaged.wav"), "--state-out", windows_path(restored)],
                   wine=True)
        if not restored.is_file():
            raise CheckFailed("no state saved after restoring a chunk whose length is {:#x}".format(length))
        blob = restored.read_bytes()
        text = blob[8:8 + struct.unpack("<I", blob[4:8])[0]].decode("utf-8")
        drive = ElementTree.fromstring(text).find("PARAM[@id='drive']")
        if drive is None or abs(float(drive.get("value")) - 12.0) > 1e-3:
            raise CheckFailed("with a length of {:#x} the plug-in's state did not come through".format(length))
        print("length {:#x}: restored, Drive {}".format(length, drive.get("value")))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--windows-build", required=True, help="the build folder of scripts/build-windows.sh")
    parser.add_argument("--linux-host", required=True, help="this build's zeqgrit-host")
    parser.add_argument("--linux-bundle", required=True, help="this build's Zeq-Grit.vst3 bundle")
    parser.add_argument("--work", required=True, help="a folder for inputs, renders and the test HOME")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--capture", help="a real capture file, for the capture-path check")
    parser.add_argument("check", choices=["prefix", "stop", "exports", "imports", "info", "render", "capture-path",
                                          "damaged-chunk"])
    parser.add_argument("case", nargs="?", choices=sorted(RENDER_CASES))
    args = parser.parse_args()

    builds = Builds(args)

    try:
        builds.require_windows_build()
        builds.work.mkdir(parents=True, exist_ok=True)
        if args.check == "prefix":
            make_prefix(builds)
        elif args.check == "stop":
            builds.stop_wine()
        elif args.check == "exports":
            check_exports(builds)
        elif args.check == "imports":
            check_imports(builds)
        elif args.check == "info":
            check_info(builds)
        elif args.check == "capture-path":
            check_capture_path(builds)
        elif args.check == "damaged-chunk":
            check_damaged_chunk(builds)
        else:
            if args.case is None:
                parser.error("render needs a case: " + ", ".join(sorted(RENDER_CASES)))
            check_render(builds, args.case)
    except (CheckFailed, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
