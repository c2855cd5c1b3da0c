#!/usr/bin/env python3
"""A site that asks for an authenticator's code after the password, for qavex's login tests.

Account zhang, password secret; the code is checked with pyotp against --secret (Base32, SHA1,
6 digits, 30 s). Every code received is written to --log as "<code> accepted|refused". --page says
how the code is asked: "field" (one field) or "boxes" (a box per digit, sent by the page's own
script once the last one is filled). --slow MS holds every answer that long, as a far server would.
Prints the port it listens on, then serves until killed.
"""
import argparse
import html
import http.server
import threading
import time
import urllib.parse

import pyotp

LOGIN = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>登录</title></head><body>
<h1>登录</h1>
<form method="post" action="/login">
<input type="text" name="user" autocomplete="username">
<input type="password" name="pw" autocomplete="current-password">
<button>登录</button>
</form></body></html>"""

FIELD = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>验证</title></head><body>
<h1>两步验证</h1><p id="said">{said}</p>
<form method="post" action="/code">
<label for="otp">动态验证码</label>
<input id="otp" name="otp" autocomplete="one-time-code" inputmode="numeric" maxlength="6">
<button>验证</button>
</form></body></html>"""

BOXES = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>验证</title></head><body>
<h1>请输入验证器中的 6 位数字</h1><p id="said">{said}</p>
<form id="f" method="post" action="/code">
{boxes}
<button>确定</button>
</form>
<script>
const boxes = Array.from(document.querySelectorAll('#f input'));
for (const box of boxes)
  box.addEventListener('input', () => {{
    if (boxes.every(b => b.value.length === 1)) document.getElementById('f').submit();
  }});
</script></body></html>"""

WELCOME = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>欢迎</title></head>
<body><h1>欢迎，zhang</h1></body></html>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--secret", required=True)
    parser.add_argument("--page", choices=["field", "boxes"], default="field")
    parser.add_argument("--log", required=True)
    parser.add_argument("--slow", type=int, default=0)
    args = parser.parse_args()
    totp = pyotp.TOTP(args.secret)
    lock = threading.Lock()

    def code_page(said=""):
        if args.page == "field":
            return FIELD.format(said=html.escape(said))
        boxes = "".join(f'<input name="d{i}" maxlength="1" inputmode="numeric" size="1">' for i in range(6))
        return BOXES.format(said=html.escape(said), boxes=boxes)

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def send_page(self, body, status=200):
            time.sleep(args.slow / 1000)
            data = body.encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def redirect(self, where):
            time.sleep(args.slow / 1000)
            self.send_response(303)
            self.send_header("Location", where)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def form(self):
            length = int(self.headers.get("Content-Length", "0"))
            return urllib.parse.parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/login.html":
                self.send_page(LOGIN)
            elif path == "/code":
                self.send_page(code_page())
            elif path == "/welcome":
                self.send_page(WELCOME)
            else:
                self.send_page("<html><body>blank</body></html>")

        def do_POST(self):
            fields = self.form()
            if self.path == "/login":
                ok = fields.get("user") == ["zhang"] and fields.get("pw") == ["secret"]
                self.redirect("/code" if ok else "/login.html")
                return
            if "otp" in fields:
                code = fields["otp"][0]
            else:
                code = "".join(fields.get(f"d{i}", [""])[0] for i in range(6))
            accepted = totp.verify(code, valid_window=0)
            with lock, open(args.log, "a") as log:
                log.write(f"{code} {'accepted' if accepted else 'refused'}\n")
            if accepted:
                self.redirect("/welcome")
            else:
                self.send_page(code_page("验证码错误"))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
