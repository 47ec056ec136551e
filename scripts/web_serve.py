#!/usr/bin/env python3
"""Serves the page's folder as a static host should.

    web_serve.py DIR [--port N] [--lan]

index.html, the manifest and the service worker are sent uncached (a new
build must reach the player); every other file has a hash in its name and
is kept for good. A file's gzip or brotli copy beside it is sent where the
browser takes it, with its Content-Encoding. --lan binds the machine's
network address instead of 127.0.0.1 and prints a QR code of the address.
"""
import argparse
import email.utils
import http.server
import os
import shutil
import socket
import subprocess
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
    ".png": "image/png", ".webmanifest": "application/manifest+json", ".pack": "application/octet-stream",
    ".txt": "text/plain; charset=utf-8", ".json": "application/json",
}
UNCACHED = {"index.html", "manifest.webmanifest", "sw.js"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def cache_control(rel):
    name = os.path.basename(rel)
    parts = name.split(".")
    # name.HASH.ext, with a hash of 12 hex digits
    if name not in UNCACHED and len(parts) >= 3 and len(parts[-2]) == 12 and all(c in "0123456789abcdef" for c in parts[-2]):
        return "public, max-age=31536000, immutable"
    return "no-cache"


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    # Tests count the bytes a visit took: one line per body sent.
    sent_log = os.environ.get("QM_SERVE_LOG")
    server_version = "quillmoor"

    def log_message(self, fmt, *args):  # quiet: the browser's console tells what matters
        pass

    def handle(self):
        # A browser that closes a connection midway (a reload) is no error.
        try:
            super().handle()
        except (ConnectionResetError, BrokenPipeError):
            pass

    def do_HEAD(self):
        self.send(body=False)

    def do_GET(self):
        self.send(body=True)

    def send(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        rel = os.path.normpath(path.lstrip("/")) if path not in ("", "/") else "index.html"
        full = os.path.realpath(os.path.join(self.root, rel))
        if not (full == self.root or full.startswith(self.root + os.sep)) or rel.startswith(".."):
            self.send_error(403)
            return
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        if not os.path.isfile(full):
            self.send_error(404)
            return
        accepted = {p.split(";")[0].strip() for p in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = full, None
        for enc, ext in ENCODINGS:
            if enc in accepted and os.path.isfile(full + ext):
                sent, encoding = full + ext, enc
                break
        st = os.stat(sent)
        tag = f'"{st.st_size:x}-{int(st.st_mtime_ns):x}{"-" + encoding if encoding else ""}"'
        self.send_response(304 if self.headers.get("If-None-Match") == tag else 200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        self.send_header("Cache-Control", cache_control(rel))
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if self.headers.get("If-None-Match") == tag:
            self.end_headers()
            return
        self.send_header("Content-Length", str(st.st_size))
        self.end_headers()
        if body:
            with open(sent, "rb") as f:
                shutil.copyfileobj(f, self.wfile)
            if self.sent_log:
                with open(self.sent_log, "a") as log:
                    log.write(f"{rel} {st.st_size}\n")


def lan_address():
    # No packet leaves: connecting a UDP socket only picks the route's address.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("192.0.2.1", 9))
            return s.getsockname()[0]
        except OSError:
            return None


def main():
    ap = argparse.ArgumentParser(description="Serves the page's folder.")
    ap.add_argument("dir")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--lan", action="store_true", help="bind the machine's network address, print a QR code")
    a = ap.parse_args()
    Handler.root = os.path.realpath(a.dir)
    host = "127.0.0.1"
    if a.lan:
        host = lan_address()
        if not host:
            sys.exit("serve --lan: this machine has no network address")
    server = http.server.ThreadingHTTPServer((host, a.port), Handler)
    server.daemon_threads = True
    url = f"http://{host}:{server.server_address[1]}/"
    print(f"Quillmoor on {url}", flush=True)
    port = server.server_address[1]
    if not a.lan:
        print(f"On a phone over USB: adb reverse tcp:{port} tcp:{port}, then open http://localhost:{port}/ "
              "(or serve --lan for the network)", flush=True)
    else:
        if shutil.which("qrencode"):
            subprocess.run(["qrencode", "-t", "UTF8", "-m", "2", url])
        else:
            print("(no QR code: install Debian's qrencode)")
        print("Plain http on a network can't play offline, install or share: "
              "for those use adb reverse or a published dist (see the README).", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
