#!/usr/bin/env python3
"""Fake device web server of the editor tests.

Serves on 127.0.0.1 and on 127.0.0.2 (the "second host" a redirect leads to), each on a port of
its own, and writes one JSON line per request to stdout: server, method, path, the Basic-auth
user and password, and the form fields of a POST. The first line is "PORTS <a> <b>".

Pages: /slow (answers after 1.5 s), /auth (Basic auth, realm "Device Area"), /redirect (to the
second host's /auth), and the Pelo gateway's pages: /cgi-bin/Enter.cgi (login form main_frm),
/cgi-bin/login.cgi, /cgi-bin/hrdinfo.cgi (with the apply form), /cgi-bin/doapplymodem.cgi,
/cgi-bin/logout.cgi and /cgi-bin/RouterRadio.cgi (the file given with --radios).
"""
import argparse
import base64
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARGS = None
LOCK = threading.Lock()
PORTS = {}


def log(entry):
    with LOCK:
        sys.stdout.write(json.dumps(entry) + "\n")
        sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def credentials(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return None, None
        try:
            user, _, password = base64.b64decode(header[6:]).decode("utf-8").partition(":")
        except Exception:
            return None, None
        return user, password

    def send(self, code, body, content_type="text/html; charset=utf-8", headers=None):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        user, password = self.credentials()
        form = {}
        if method == "POST":
            length = int(self.headers.get("Content-Length", "0"))
            form = {k: v[0] for k, v in urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"),
                                                               keep_blank_values=True).items()}
        server = self.server.name
        log({"server": server, "method": method, "path": self.path, "user": user, "password": password,
             "form": form})
        path = self.path.lower()
        if path.startswith("/slow"):
            time.sleep(1.5)
            self.send(200, "<html><head><title>Slow page</title></head><body>slow</body></html>")
        elif path.startswith("/auth"):
            if user is not None and "%s:%s" % (user, password) == ARGS.accept:
                self.send(200, "<html><head><title>Device area</title></head><body>inside</body></html>")
            else:
                self.send(401, "<html><body>refused</body></html>",
                          headers={"WWW-Authenticate": 'Basic realm="Device  Area"'})
        elif path.startswith("/redirect"):
            self.send(302, "", headers={"Location": "http://127.0.0.2:%d/auth" % PORTS["b"]})
        elif "enter.cgi" in path:
            self.send(200, "<html><head><title>Login</title></head><body>"
                           "<form name='main_frm' action='/cgi-bin/login.cgi' method='post'>"
                           "<input name='login'><input name='passwd' type='password'>"
                           "<input type='submit' value='go'></form></body></html>")
        elif "login.cgi" in path:
            good = "%s:%s" % (form.get("login", ""), form.get("passwd", "")) == ARGS.gateway
            where = "/cgi-bin/hrdinfo.cgi" if good else "/cgi-bin/Enter.cgi?user_id=0"
            self.send(302, "", headers={"Location": where})
        elif "hrdinfo.cgi" in path:
            self.send(200, "<html><head><title>Hardware</title></head><body>"
                           "<form name='apply' action='/cgi-bin/doapplymodem.cgi' method='post'>"
                           "<input name='x' value='1'></form></body></html>")
        elif "doapply" in path or "logout.cgi" in path:
            self.send(200, "<html><body>done</body></html>")
        elif "routerradio.cgi" in path and ARGS.radios:
            with open(ARGS.radios, "rb") as f:
                self.send(200, f.read(), "text/xml")
        else:
            self.send(404, "<html><body>not found</body></html>")

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def serve(address, name):
    server = ThreadingHTTPServer((address, 0), Handler)
    server.daemon_threads = True
    server.name = name
    PORTS[name] = server.server_address[1]
    return server


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--accept", default="entered:secret", help="user:password of the /auth area")
    parser.add_argument("--gateway", default="admin:gwpass", help="login:passwd of the gateway's login form")
    parser.add_argument("--radios", default="", help="file served as the radio list")
    ARGS = parser.parse_args()
    # The test holds our stdin open; when it ends, killed or not, so do we.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    a = serve("127.0.0.1", "a")
    b = serve("127.0.0.2", "b")
    threading.Thread(target=b.serve_forever, daemon=True).start()
    sys.stdout.write("PORTS %d %d\n" % (PORTS["a"], PORTS["b"]))
    sys.stdout.flush()
    a.serve_forever()


if __name__ == "__main__":
    main()
