#!/usr/bin/env python3
# The game in a real X window: a fresh Xvfb with no window manager per case,
# the real executable, real X input from xdotool. Checks that clicks land
# where the picture shows them at several window shapes and after F11, that
# a hidden window sleeps, and that unseeded runs differ but replay.
# Usage: window_test.py QUILLMOOR   (exit 77, a skip, without Xvfb/xdotool)
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

EXE = os.path.abspath(sys.argv[1])
SCREEN = (1280, 800)
PLAY = (508, 195)          # the main screen's Play button, design points
BACKDROP = (200, 600)      # bare sea: the layer logs the touch, squeezed 0.8 about x 512
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


class Xvfb:
    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()

    def env(self):
        # A window loads the desktop's libraries (D-Bus, the GL driver),
        # whose allocations kept until exit are theirs; the headless tests
        # hunt our own leaks.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        return dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS=asan)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True,
                              capture_output=True, text=True, timeout=20).stdout


class Game:
    def __init__(self, x, tmp, args):
        self.x = x
        self.log = open(os.path.join(tmp, "stderr.txt"), "w+")
        self.proc = subprocess.Popen([EXE, "--data-dir", os.path.join(tmp, "data"), *args], env=x.env(),
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.wid = x.xdo("search", "--sync", "--onlyvisible", "--name", "Quillmoor").split()[0]
        self.started = time.monotonic()

    def geometry(self):
        g = dict(l.split("=") for l in self.x.xdo("getwindowgeometry", "--shell", self.wid).split())
        return tuple(int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def settle(self, want):
        """The geometry once it is want, or after 5 s (a loaded machine is slow)."""
        end = time.monotonic() + 5
        while self.geometry() != want and time.monotonic() < end:
            time.sleep(0.1)
        return self.geometry()

    def click(self, design, shape):
        """Clicks a design point, mapped the way a player sees it: the
        start-up shape fitted into the window, centred with bars."""
        x, y, w, h = self.geometry()
        s = min(w / shape[0], h / shape[1])
        vw, vh = round(shape[0] * s), round(shape[1] * s)
        px = x + (w - vw) // 2 + design[0] * vw / 1024
        py = y + (h - vh) // 2 + (768 - design[1]) * vh / 768
        self.x.xdo("mousemove", "--sync", round(px), round(py), "click", "1")

    def key(self, name):
        self.x.xdo("windowfocus", "--sync", self.wid)
        self.x.xdo("key", name)

    def finish(self):
        out, _ = self.proc.communicate(timeout=90)
        self.log.seek(0)
        return self.proc.returncode, out, self.log.read()


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def click_case(name, window, shape, before):
    """Clicks bare sea (the logged layer point shows the exact mapping) and
    then Play, which must open the mode choice."""
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "end.json")
        g = Game(x, tmp, ["--window", window, "--until", "12", "--dump", "12=" + dump])
        before(g)
        # The splash gives way to the main screen at 2 s.
        time.sleep(max(0.0, 4.0 - (time.monotonic() - g.started)))
        g.click(BACKDROP, shape)
        time.sleep(0.3)
        g.click(PLAY, shape)
        rc, _, _ = g.finish()
        check(rc == 0, "%s: exit code %d" % (name, rc))
        d = json.load(open(dump))
        want = (512 + (BACKDROP[0] - 512) / 0.8, BACKDROP[1])
        touches = [l["text"] for l in d["log"] if l["text"].startswith("X=")]
        near = [t for t in touches
                if all(abs(int(v) - w) <= 2 for v, w in zip(re.findall(r"-?\d+", t), want))]
        check(near, "%s: bare-sea click logged %s, want about X=%.0f y=%.0f" % (name, touches, *want))
        check(d["scene"] == "LevelSelection", "%s: Play click left the game on %s" % (name, d["scene"]))


def resize_to(w, h):
    def go(g):
        g.x.xdo("windowsize", "--sync", g.wid, w, h)
        time.sleep(0.3)
    return go


def fullscreen(g):
    time.sleep(1.0)
    g.key("F11")
    got = g.settle((0, 0) + SCREEN)
    check(got == (0, 0) + SCREEN, "F11: window at %s, want the whole screen" % (got,))
    time.sleep(0.3)


def hidden_and_back():
    """F11 twice gives the window back as it was; a hidden window uses
    almost no CPU and comes back."""
    with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "end.json")
        g = Game(x, tmp, ["--seed", "3", "--window", "1024x768", "--until", "6", "--dump", "6=" + dump])
        time.sleep(1.0)
        start = g.geometry()
        g.key("F11")
        full = g.settle((0, 0) + SCREEN)
        g.key("F11")
        back = g.settle(start)
        check(full == (0, 0) + SCREEN and back == start,
              "F11 twice: window %s then %s, was %s" % (full, back, start))
        time.sleep(1.5)
        x.xdo("windowunmap", "--sync", g.wid)
        time.sleep(0.5)
        c0, t0 = cpu_seconds(g.proc.pid), time.monotonic()
        time.sleep(4.0)
        share = (cpu_seconds(g.proc.pid) - c0) / (time.monotonic() - t0)
        check(share < 0.02, "hidden window used %.1f %% of a core" % (100 * share))
        x.xdo("windowmap", "--sync", g.wid)
        rc, _, err = g.finish()
        check(rc == 0, "hidden: exit code %d" % rc)
        check(os.path.exists(dump), "hidden: no dump after the window came back")
        quiet = [l for l in err.splitlines() if l.startswith("[") and "No sound device" not in l]
        check(not quiet, "window stderr carries log lines: %s" % quiet[:3])


def seeds():
    """Two unseeded runs differ; a run replayed with the logged seed matches."""
    def run(args):
        with Xvfb() as x, tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "end.json")
            rc, _, err = Game(x, tmp, [*args, "--until", "5", "--dump", "5=" + dump]).finish()
            check(rc == 0, "seed run %s: exit code %d" % (args, rc))
            m = re.search(r"Seed (\d+) \(replay with --seed \1\)", err)
            return json.load(open(dump))["tree"], m.group(1) if m else None
    results = [None] * 2
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, run([]))) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    (tree1, seed1), (tree2, seed2) = results[0], results[1]
    check(seed1 and seed2 and seed1 != seed2, "unseeded runs logged seeds %s and %s" % (seed1, seed2))
    check(tree1 != tree2, "two unseeded runs drew the same game")
    if seed1:
        tree3, logged = run(["--seed", seed1])
        check(logged is None, "a seeded run logged a seed")
        check(tree3 == tree1, "--seed %s did not replay the run" % seed1)


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("window tests skipped: %s is not installed (scripts/deps.sh installs it)" % tool)
            return 77
    cases = [
        threading.Thread(target=click_case, args=("1280x768", "1280x768", (1280, 768), lambda g: None)),
        threading.Thread(target=click_case, args=("1024x768", "1024x768", (1024, 768), lambda g: None)),
        threading.Thread(target=click_case, args=("1600x600", "1280x768", (1280, 768), resize_to(1600, 600))),
        threading.Thread(target=click_case, args=("after F11", "1024x768", (1024, 768), fullscreen)),
        threading.Thread(target=hidden_and_back),
        threading.Thread(target=seeds),
    ]
    for t in cases:
        t.start()
    for t in cases:
        t.join()
    print("window tests:", "%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
