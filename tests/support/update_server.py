#!/usr/bin/env python3
"""A stand-in update server on 127.0.0.1 for the update-check tests.

Serves the files of FOLDER by name, and a few misbehaving answers: /stall never answers,
/trickle sends one byte a second, /steady two hundred bytes a second (above curl's own
low-speed floor, so only the client's deadline stops it), /redirect points elsewhere. Writes the
port it listens on to PORTFILE once it accepts connections, notes each path asked for in
FOLDER/requests.log as the request arrives, and exits when the test that started
it is gone, even one that crashed before it could stop the server.

    update_server.py FOLDER PORTFILE
"""

import http.server
import os
import socketserver
import sys
import threading
import time

folder, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def drip(self, chunk, interval):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(1 << 20))
        self.end_headers()
        try:
            for _ in range(int(120 / interval)):
                self.wfile.write(chunk)
                self.wfile.flush()
                time.sleep(interval)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        path = self.path.split("?")[0]
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(path + "\n")
        if path == "/stall":
            time.sleep(120)
        elif path == "/trickle":
            self.drip(b"<", 1.0)
        elif path == "/steady":
            self.drip(b"<" * 20, 0.1)
        elif path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/current.xml")
            self.end_headers()
        else:
            name = os.path.join(folder, os.path.basename(path))
            if not os.path.isfile(name):
                self.send_error(404)
                return
            with open(name, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def exit_with_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=exit_with_parent, args=(os.getppid(),), daemon=True).start()

server = Server(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
