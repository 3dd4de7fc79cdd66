#!/usr/bin/env python3
"""A small HTTPS server for the update check and ticket tests.

https_peer.py CERT KEY DOCROOT LOG: serves DOCROOT over TLS on a free port of
127.0.0.1 and prints the port on its first output line. Every request is
appended to LOG as a JSON line (method, path, HTTP version, user agent,
authorisation header, content type, body, JSON member order). A path holding
"tohttp" answers with a redirection to plain http; a POST is accepted (201)
only with the header "Authorization: good-token".
"""
import http.server
import json
import os
import ssl
import sys
import urllib.parse

cert, key, docroot, log = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self, **extra):
        entry = {
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "agent": self.headers.get("User-Agent", ""),
            "authorization": self.headers.get("Authorization", ""),
        }
        entry.update(extra)
        with open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self, code, body=b"", headers=None):
        self.send_response(code)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        if "tohttp" in self.path:
            port = self.server.server_address[1]
            self.answer(302, headers={"Location": "http://127.0.0.1:%d/plain" % port})
            return
        path = os.path.join(docroot, urllib.parse.unquote(self.path.lstrip("/")))
        if os.path.isfile(path):
            with open(path, "rb") as f:
                self.answer(200, f.read())
        else:
            self.answer(404, b"missing")

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            body = json.loads(raw.decode("utf-8"))
            keys = list(body.keys())
        except ValueError:
            body, keys = None, []
        self.record(contentType=self.headers.get("Content-Type", ""), body=body, keys=keys,
                    raw=raw.decode("utf-8", "replace"))
        if self.headers.get("Authorization") != "good-token":
            self.answer(401, b'{"message":"API token not found"}')
        else:
            self.answer(201, b'{"issue":{"id":1}}')

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
