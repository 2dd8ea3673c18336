#!/usr/bin/env python3
"""HTTPS server on 127.0.0.1 for the update tests.

Usage: https_server.py --cert CERT --key KEY --root DIR [--port-file FILE]

Listens on a free port with TLS and on another without (same routes, to show that a
redirect to plain http is refused, not merely unanswered), writes "PORT PLAIN_PORT" to
--port-file (or prints it) and runs until its standard input reaches end of file.

Routes:
  /files/PATH         the file ROOT/PATH, streamed, with its Content-Length
  /dl/PATH            the same (the download server's own paths)
  /bom/PATH           the same file with a UTF-8 byte-order mark in front
  /status/CODE        an empty answer with that status
  /redirect?to=URL    302 to URL
  /once-fail/PATH     503 on the first request for that path, then the file
  /silent             reads the request and never answers
  /short/PATH         announces 1000 bytes more than the file holds, then closes
  /log                the paths requested so far, one a line
"""
import argparse
import http.server
import os
import shutil
import ssl
import sys
import threading
import time
import urllib.parse

failed_once = set()
requests_seen = []
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=None, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def file_path(self, rel):
        path = os.path.normpath(os.path.join(self.server.root, urllib.parse.unquote(rel)))
        if not path.startswith(os.path.abspath(self.server.root) + os.sep) or not os.path.isfile(path):
            return None
        return path

    def send_file(self, rel, prefix=b"", extra=0):
        path = self.file_path(rel)
        if path is None:
            self.send_body(404, b"not found")
            return
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Length", str(len(prefix) + size + extra))
        self.end_headers()
        self.wfile.write(prefix)
        with open(path, "rb") as f:
            if extra:
                self.wfile.write(f.read())
            else:
                shutil.copyfileobj(f, self.wfile, 1 << 16)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        route, _, rest = url.path.lstrip("/").partition("/")
        with lock:
            requests_seen.append(self.path + " " + self.headers.get("User-Agent", "-"))
        if route in ("files", "dl"):
            self.send_file(rest)
        elif route == "bom":
            self.send_file(rest, prefix=b"\xef\xbb\xbf")
        elif route == "status":
            self.send_body(int(rest), b"")
        elif route == "redirect":
            to = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_body(302, b"", headers=[("Location", to)])
        elif route == "once-fail":
            with lock:
                first = rest not in failed_once
                failed_once.add(rest)
            if first:
                self.send_body(503, b"")
            else:
                self.send_file(rest)
        elif route == "silent":
            time.sleep(3600)
        elif route == "short":
            self.send_file(rest, extra=1000)
        elif route == "log":
            with lock:
                body = "".join(line + "\n" for line in requests_seen).encode()
            self.send_body(200, body)
        else:
            self.send_body(404, b"no such route")


class PlainServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what some tests are about

    def get_request(self):
        sock, addr = super().get_request()
        # The handshake runs in the request's own thread, so a client that never
        # speaks cannot hold up the others.
        return self.ctx.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file")
    args = parser.parse_args()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", 0), Handler)
    server.ctx = ctx
    server.root = os.path.abspath(args.root)
    plain = PlainServer(("127.0.0.1", 0), Handler)
    plain.root = server.root
    ports = f"{server.server_address[1]} {plain.server_address[1]}\n"
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(ports)
        os.replace(tmp, args.port_file)
    else:
        print(ports, end="", flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
