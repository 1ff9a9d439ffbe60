"""A loopback HTTP server for the HTTP client's tests, on the standard library's http.server.

    http_test_server.py PLAN LOGDIR [CERT KEY]

Binds 127.0.0.1 on a free port and prints the port on its own line. PLAN is a JSON file
mapping a request path (without its query) to the reply for it, "*" for any other path:

    status    the HTTP status (200)
    body      the body's text, one byte per character (latin-1)
    size      instead of body: that many bytes of "0123456789"
    length    the announced Content-Length (the body's length); null: none, the body ends
              when the connection closes
    chunked   send the body in chunks of 64 KiB
    headers   more header lines, as an object
    action    "reset": part of a status line, then a TCP reset; "garbage": a line that is not
              HTTP; "stall": never answer; "trickle": the body a few bytes at a time
    bytes, interval   the trickle's step (bytes) and pause (seconds)

Every request is written to LOGDIR before it is answered, as N.line (the raw request line),
N.headers (the header lines as received), N.body (the body), then the empty N.done, N
counting from 1. With CERT and KEY it speaks https.
"""

import http.server
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time

plan_path, log_dir = sys.argv[1], sys.argv[2]
with open(plan_path, encoding="utf-8") as f:
    PLAN = json.load(f)
counter_lock = threading.Lock()
counter = [0]


def write(name, data):
    with open(os.path.join(log_dir, name), "wb") as f:
        f.write(data)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        with counter_lock:
            counter[0] += 1
            n = counter[0]
        headers = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        write("%d.line" % n, self.raw_requestline.rstrip(b"\r\n"))
        write("%d.headers" % n, headers.encode("latin-1"))
        write("%d.body" % n, body)
        write("%d.done" % n, b"")

    def answer(self):
        self.record()
        path = self.path.split("?", 1)[0]
        reply = PLAN.get(path, PLAN.get("*", {}))
        action = reply.get("action", "")
        if "size" in reply:
            size = reply["size"]
            body = (b"0123456789" * (size // 10 + 1))[:size]
        else:
            body = reply.get("body", "").encode("latin-1")
        self.close_connection = True
        out = self.wfile
        if action == "stall":
            time.sleep(3600)
            return
        if action == "garbage":
            out.write(b"this is not what a web server says\r\n\r\n")
            return
        if action == "reset":
            out.write(b"HTTP/1.1 200 OK\r\nContent-Le")
            out.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            return
        status = reply.get("status", 200)
        head = ["HTTP/1.1 %d Answer" % status, "Connection: close"]
        for k, v in reply.get("headers", {}).items():
            head.append("%s: %s" % (k, v))
        chunked = reply.get("chunked", False)
        if chunked:
            head.append("Transfer-Encoding: chunked")
        else:
            length = reply.get("length", len(body))
            if length is not None:
                head.append("Content-Length: %d" % length)
        out.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        out.flush()
        if chunked:
            for i in range(0, len(body), 65536):
                part = body[i:i + 65536]
                out.write(b"%x\r\n" % len(part) + part + b"\r\n")
            out.write(b"0\r\n\r\n")
        elif action == "trickle":
            step, pause = reply.get("bytes", 1), reply.get("interval", 0.05)
            for i in range(0, len(body), step):
                out.write(body[i:i + step])
                out.flush()
                time.sleep(pause)
        else:
            out.write(body)
        out.flush()

    do_GET = answer
    do_POST = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that went away, or a reset of our own


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
