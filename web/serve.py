#!/usr/bin/env python3
"""Serves the page from 127.0.0.1 (serve.py SITE_FOLDER [PORT]).

The headers give the page cross-origin isolation, which its shared memory
needs, and files go out gzip-compressed to a browser that takes it."""
import gzip
import http.server
import os
import sys

COMPRESSED_TYPES = (".wasm", ".js", ".html", ".css", ".psf", ".DAT", ".MOD", ".EXE", ".OVL")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    cache = {}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        path = self.translate_path(self.path)
        if (os.path.isfile(path) and path.endswith(COMPRESSED_TYPES)
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            stamp = os.stat(path).st_mtime_ns
            cached = self.cache.get(path)
            if not cached or cached[0] != stamp:
                with open(path, "rb") as f:
                    cached = (stamp, gzip.compress(f.read(), 9))
                self.cache[path] = cached
            body = cached[1]
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def log_message(self, format, *args):
        if os.environ.get("TOVEK_SERVE_LOG"):
            super().log_message(format, *args)


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "."
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    os.chdir(site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"Serving the demo on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


main()
