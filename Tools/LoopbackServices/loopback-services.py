#!/usr/bin/env python3
"""A loopback collector and game service for the player's online parts, on
127.0.0.1 and a free port (printed as "listening http://127.0.0.1:PORT").

Collector: POST /collect records each body with its "data_block_id" header,
whether that id is the SpookyHash of the body (recomputed here) and the status
it answered; GET /received answers them as JSON; POST /collect-status sets the
status later posts get.

Game service (JSON over HTTP): a local player "G:1" ("Ada") with two friends,
achievements, descriptions and leaderboards; unknown leaderboards answer 404.
Photos (GET /gamekit/photo?player=ID) and achievement images
(GET /gamekit/achievement-image?id=ID) are PNG files of one colour, written
here with zlib; "G:3" has a photo that is not a PNG, "explorer" no image (404).

It stops when its standard input closes or on SIGTERM.
"""
import json
import os
import struct
import sys
import threading
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spooky  # noqa: E402

LOCK = threading.Lock()
RECEIVED = []
STATE = {"collect_status": 200}
PLAYERS = {
    "G:1": {"playerID": "G:1", "alias": "Ada", "isFriend": False},
    "G:2": {"playerID": "G:2", "alias": "Bo", "isFriend": True},
    "G:3": {"playerID": "G:3", "alias": "Cy", "isFriend": True},
}
ACHIEVEMENTS = {}
DESCRIPTIONS = [
    {"identifier": "first_steps", "title": "First steps", "achievedDescription": "You walked",
     "unachievedDescription": "Walk a bit", "hidden": False, "maximumPoints": 10},
    {"identifier": "explorer", "title": "Explorer", "achievedDescription": "Seen it all",
     "unachievedDescription": "See it all", "hidden": True, "maximumPoints": 50},
]
# Two friends' scores are on the high-score board before the player's.
SCORES = {"high_scores": [
    {"category": "high_scores", "value": 900, "date": 1700000000, "formattedValue": "900", "playerID": "G:2", "rank": 1},
    {"category": "high_scores", "value": 450, "date": 1700000000, "formattedValue": "450", "playerID": "G:3", "rank": 2},
]}
MAX_BODY = 1 << 20
# Width, height and RGBA colour of each picture.
PHOTOS = {"G:1": (8, 6, (200, 30, 40, 255)), "G:2": (5, 4, (10, 120, 250, 128))}
BROKEN_PHOTOS = {"G:3": b"\x89PNG but not really"}
ACHIEVEMENT_IMAGES = {"first_steps": (3, 7, (0, 255, 64, 255))}


def png(width, height, rgba):
    """An 8-bit RGBA PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _reply(self, status, payload):
        data = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            return None
        return self.rfile.read(length)

    def _image(self, picture):
        data = png(*picture) if isinstance(picture, tuple) else picture
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/gamekit/photo":
            player = query.get("player", [""])[0]
            picture = PHOTOS.get(player) or BROKEN_PHOTOS.get(player)
            return self._image(picture) if picture else self._reply(404, {"error": "no photo"})
        if url.path == "/gamekit/achievement-image":
            picture = ACHIEVEMENT_IMAGES.get(query.get("id", [""])[0])
            return self._image(picture) if picture else self._reply(404, {"error": "no image"})
        if self.path == "/received":
            with LOCK:
                return self._reply(200, list(RECEIVED))
        if self.path == "/gamekit/friends":
            return self._reply(200, {"friends": ["G:2", "G:3"]})
        if self.path == "/gamekit/achievements":
            with LOCK:
                return self._reply(200, {"achievements": list(ACHIEVEMENTS.values())})
        if self.path == "/gamekit/achievement-descriptions":
            return self._reply(200, {"descriptions": DESCRIPTIONS})
        return self._reply(404, {"error": "no such path"})

    def do_POST(self):
        raw = self._body()
        if raw is None:
            return self._reply(413, {"error": "body too large"})
        if self.path == "/collect":
            block_id = self.headers.get("data_block_id", "")
            with LOCK:
                status = STATE["collect_status"]
                RECEIVED.append({"body": raw.decode("utf-8", "replace"), "data_block_id": block_id,
                                 "id_ok": block_id == spooky.hash128_text(raw),
                                 "content_type": self.headers.get("Content-Type", ""), "status": status})
            return self._reply(status, {"received": True})
        try:
            request = json.loads(raw.decode() or "{}")
        except ValueError:
            return self._reply(400, {"error": "not JSON"})
        if self.path == "/collect-status":
            with LOCK:
                STATE["collect_status"] = int(request.get("status", 200))
            return self._reply(200, {})
        if self.path == "/gamekit/authenticate":
            return self._reply(200, {"authenticated": True, "playerID": "G:1", "alias": "Ada", "underage": False})
        if self.path == "/gamekit/players":
            ids = request.get("ids", [])
            return self._reply(200, {"players": [PLAYERS[i] for i in ids if i in PLAYERS]})
        if self.path == "/gamekit/achievements/report":
            ident = str(request.get("identifier", ""))
            percent = float(request.get("percentComplete", 0))
            with LOCK:
                ACHIEVEMENTS[ident] = {"identifier": ident, "percentComplete": percent, "completed": percent >= 100,
                                       "hidden": False, "lastReportedDate": 1700000000}
            return self._reply(200, {"ok": True})
        if self.path == "/gamekit/achievements/reset":
            with LOCK:
                ACHIEVEMENTS.clear()
            return self._reply(200, {"ok": True})
        if self.path == "/gamekit/scores/report":
            category = str(request.get("category", ""))
            with LOCK:
                board = SCORES.setdefault(category, [])
                board.append({"category": category, "value": int(request.get("value", 0)), "date": 1700000000,
                              "formattedValue": str(request.get("value", 0)), "playerID": "G:1"})
                board.sort(key=lambda s: -s["value"])
                for rank, score in enumerate(board, 1):
                    score["rank"] = rank
            return self._reply(200, {"ok": True})
        if self.path == "/gamekit/scores/load":
            category = str(request.get("category", ""))
            with LOCK:
                if category not in SCORES:
                    return self._reply(404, {"error": "no such leaderboard"})
                board = list(SCORES[category])
            start = max(int(request.get("from", 1)), 1) - 1
            count = max(int(request.get("count", 10)), 0)
            chosen = board[start:start + count]
            local = next((s for s in board if s["playerID"] == "G:1"), None)
            return self._reply(200, {"scores": chosen, "title": category.replace("_", " ").title(),
                                     "maxRange": len(board), "localPlayerScore": local})
        return self._reply(404, {"error": "no such path"})


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("listening http://127.0.0.1:%d" % server.server_address[1], flush=True)
    # The serving loop looks for the stop this often: a stop waits for it.
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
