#!/usr/bin/env python3
"""Assembles the page's folder from the compiled game and the assets.

    web_page.py CMAKE_DIR ASSETS_DIR WEB_DIR PAGE_DIR

Every file but index.html, the manifest and the service worker gets a name
with a hash of its contents, so a browser may keep it for good and a new
build never meets an old file under its name. The assets go into two packs:
the start pack (what the splash needs) and the rest, which loads while the
splash shows. Each text or program file gets a gzip copy beside it, and a
brotli one where Debian's brotli is installed, for a server to send as it is.
"""
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

# What the splash shows and plays, and the font its lines are drawn in.
START_FILES = ["Splash.png", "LuckiestGuy.ttf", "BgMusicRipplecord.mp3"]
# Not the game's: the repository's notes, and the icons, which the page has.
LEFT_OUT = (".md",)
ICONS = ["Icon_180.png", "Icon_192.png", "Icon_512.png"]
# A compressed copy is kept only where it saves at least this share.
WORTH_IT = 0.95
COMPRESSED_KINDS = (".js", ".wasm", ".html", ".webmanifest", ".pack", ".json")


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{digest(data)}{ext}"


def pack(folder, names):
    """QMPK, the index's length (u32 LE), the index as JSON, then the files."""
    blobs = []
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            blobs.append(f.read())
    index = json.dumps([[n, len(b)] for n, b in zip(names, blobs)], separators=(",", ":")).encode()
    return b"QMPK" + struct.pack("<I", len(index)) + index + b"".join(blobs)


def precompress(path):
    with open(path, "rb") as f:
        data = f.read()
    made = gzip.compress(data, compresslevel=9, mtime=0)
    # What gzip can't shrink (pictures, sound) brotli can't either.
    if len(made) > WORTH_IT * len(data):
        return
    with open(path + ".gz", "wb") as f:
        f.write(made)
    if shutil.which("brotli"):
        subprocess.run(["brotli", "-q", "11", "-f", "-o", path + ".br", path], check=True)
        if os.path.getsize(path + ".br") > WORTH_IT * len(data):
            os.remove(path + ".br")


def main():
    cmake_dir, assets, web, page = sys.argv[1:5]
    if os.path.isdir(page):
        shutil.rmtree(page)
    os.makedirs(os.path.join(page, "icons"))
    written = {}  # final name -> bytes

    def put(name, data):
        with open(os.path.join(page, name), "wb") as f:
            f.write(data)
        written[name] = data
        return name

    def put_hashed(name, data):
        return put(hashed(name, data), data)

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    names = sorted(n for n in os.listdir(assets)
                   if os.path.isfile(os.path.join(assets, n)) and not n.endswith(LEFT_OUT) and n not in ICONS)
    missing = [n for n in START_FILES if n not in names]
    if missing:
        sys.exit(f"web_page: the start pack's {', '.join(missing)} not in {assets}")
    rest = [n for n in names if n not in START_FILES]
    start_pack, rest_pack = pack(assets, START_FILES), pack(assets, rest)
    wasm = read(os.path.join(cmake_dir, "quillmoor.wasm"))
    build = {
        "wasm": {"name": put_hashed("quillmoor.wasm", wasm), "size": len(wasm)},
        "start": {"name": put_hashed("start.pack", start_pack), "size": len(start_pack)},
        "rest": {"name": put_hashed("rest.pack", rest_pack), "size": len(rest_pack)},
        "game": put_hashed("quillmoor.js", read(os.path.join(cmake_dir, "quillmoor.js"))),
    }
    icons = {n: put_hashed("icons/" + n, read(os.path.join(assets, n))) for n in ICONS}
    page_js = put_hashed("page.js", read(os.path.join(web, "page.js")))

    # The build writes the game's version into its copy of the manifest.
    configured = os.path.join(cmake_dir, "manifest.webmanifest")
    manifest = read(configured if os.path.isfile(configured) else os.path.join(web, "manifest.webmanifest")).decode()
    for n, h in icons.items():
        manifest = manifest.replace("icons/" + n, h)
    put("manifest.webmanifest", manifest.encode())

    # The version names the whole build: every file that is not index.html.
    version = digest(b"".join(name.encode() + written[name] for name in sorted(written)))
    build["version"] = version
    build["small"] = ["index.html", "manifest.webmanifest", page_js, build["game"], *icons.values()]
    html = read(os.path.join(web, "index.html")).decode()
    html = (html.replace("@BUILD@", json.dumps(build, separators=(",", ":")))
            .replace("@PAGE_JS@", page_js)
            .replace("@ICON_180@", icons["Icon_180.png"])
            .replace("@ICON_192@", icons["Icon_192.png"]))
    put("index.html", html.encode())

    files = sorted(written)
    sw = (read(os.path.join(web, "sw.js")).decode().replace("@VERSION@", version)
          .replace("@FILES@", json.dumps(files)))
    put("sw.js", sw.encode())

    for name in written:
        if name.endswith(COMPRESSED_KINDS):
            precompress(os.path.join(page, name))
    print(version)


if __name__ == "__main__":
    main()
