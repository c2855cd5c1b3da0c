#!/usr/bin/env python3
"""The qavex extension in a real browser, with the real qavex and the real host.

    browser_e2e.py BUILD_DIR chromium

qavex runs offscreen from a directory of its own, holding a collection with one login bookmark for
a local page and one pairing (as a yes in qavex's window would have left it). Chromium runs
headless with the extension loaded and the host's manifest in its profile, and is driven through
its DevTools protocol on a pipe: the calls the popup makes are made in the extension's own
background. Checked: unpaired gets nothing; the tab's own site gets its login, another site none;
the login is filled and sent to the page; the page is added to qavex.
"""
import base64
import http.server
import json
import os
import secrets
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

EXTENSION_ID = 'cfnmiiigfhenkjcnnechpeljapjlimkm'
HOST_NAME = 'org.qavex.browser_host'
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pages')


def fail(words):
    print('FAIL: ' + words, file=sys.stderr)
    sys.exit(1)


def check(condition, words):
    if not condition:
        fail(words)
    print('PASS: ' + words)


class Pages(http.server.SimpleHTTPRequestHandler):
    seen = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=PAGES, **kwargs)

    def do_GET(self):
        Pages.seen.append(self.path)
        if self.path.startswith('/submit'):
            self.path = '/submit'
        super().do_GET()

    def guess_type(self, path):
        return 'text/html; charset=utf-8'

    def log_message(self, *args):
        pass


class DevTools:
    """Chromium's DevTools protocol on the pipe of --remote-debugging-pipe (fds 3 and 4)."""

    def __init__(self, command, env, log):
        to_browser, self._write = os.pipe()
        self._read, from_browser = os.pipe()

        def place():
            a, b = os.dup(to_browser), os.dup(from_browser)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(command, env=env, close_fds=False, preexec_fn=place,
                                        stdout=log, stderr=log)
        os.close(to_browser)
        os.close(from_browser)
        self._buffer = b''
        self._next = 0

    def call(self, method, params=None, session=None, timeout=60):
        self._next += 1
        message = {'id': self._next, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._write, json.dumps(message).encode() + b'\0')
        until = time.time() + timeout
        while time.time() < until:
            while b'\0' not in self._buffer:
                chunk = os.read(self._read, 1 << 16)
                if not chunk:
                    fail('the browser ended')
                self._buffer += chunk
            raw, self._buffer = self._buffer.split(b'\0', 1)
            answer = json.loads(raw)
            if answer.get('id') == self._next:
                if 'error' in answer:
                    fail(f'{method}: {answer["error"]}')
                return answer['result']
        fail(f'{method}: no answer')

    def close(self):
        self.process.kill()
        self.process.wait()


def main():
    build, browser = os.path.abspath(sys.argv[1]), sys.argv[2]
    if browser != 'chromium':
        fail(f'unknown browser {browser}')
    if not shutil.which('chromium'):
        # Outside CI a missing browser is a skip, said as such; in CI it fails.
        print('missing component: chromium (apt-get install chromium)', file=sys.stderr)
        sys.exit(1 if os.environ.get('CI') else 0)
    work = tempfile.mkdtemp(prefix='qavex-extension-')
    runtime = os.path.join(work, 'runtime')
    os.mkdir(runtime, 0o700)
    program = os.path.join(work, 'qavex')
    os.mkdir(program)
    for name in ('qavex', 'corvl.qrt'):
        shutil.copy(os.path.join(build, name), program)

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    login_page = f'http://127.0.0.1:{port}/login.html'

    # The collection: one login bookmark, and the pairing the extension is given.
    lines = os.path.join(work, 'in.txt')
    with open(lines, 'w', encoding='utf-8') as f:
        f.write(f'扩展测试|{login_page}|工作|\n')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', XDG_RUNTIME_DIR=runtime)
    subprocess.run([os.path.join(program, 'qavex'), '--import', lines], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    key = secrets.token_bytes(32)
    pairing = 'e2e' + secrets.token_hex(8)
    with sqlite3.connect(os.path.join(program, 'qavex.mdb')) as db:
        db.execute("update 网址 set 账号='zhang', 密码='mima-123' where 地址=?", (login_page,))
        db.execute('create table if not exists 浏览器扩展(ID INTEGER PRIMARY KEY, 配对标识 TEXT, 浏览器 TEXT, '
                   '扩展标识 TEXT, 配对密钥 TEXT, 配对时间 TEXT)')
        db.execute('insert into 浏览器扩展(配对标识, 浏览器, 扩展标识, 配对密钥) values (?, ?, ?, ?)',
                   (pairing, 'Chromium', EXTENSION_ID, base64.b64encode(key).decode()))

    log = open(os.path.join(work, 'log.txt'), 'w')
    qavex = subprocess.Popen([os.path.join(program, 'qavex')], env=env, stdout=log, stderr=log)
    socket_path = os.path.join(runtime, 'qavex-browser.sock')
    until = time.time() + 30
    while not os.path.exists(socket_path) and time.time() < until:
        time.sleep(0.1)
    check(os.path.exists(socket_path), 'qavex listens for the browser host')

    profile = os.path.join(work, 'profile')
    # A home of its own: nothing of the user's browser is read or written.
    home = os.path.join(work, 'home')
    # Beside the profile, where Chromium looks for a user's hosts when given a profile of its own.
    for hosts in (os.path.join(profile, 'NativeMessagingHosts'),):
        os.makedirs(hosts)
        with open(os.path.join(hosts, HOST_NAME + '.json'), 'w') as f:
            json.dump({'name': HOST_NAME, 'description': 'qavex', 'path': os.path.join(build, 'qavex-browser-host'),
                       'type': 'stdio', 'allowed_origins': [f'chrome-extension://{EXTENSION_ID}/']}, f)
    extension = os.path.join(build, 'browser-extension')
    browser_env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'))
    tools = DevTools(['chromium', '--headless=new', '--no-sandbox', '--no-first-run', '--remote-debugging-pipe',
                      f'--user-data-dir={profile}', f'--load-extension={extension}',
                      f'--disable-extensions-except={extension}', 'about:blank'], browser_env, log)
    try:
        worker = None
        until = time.time() + 30
        while not worker and time.time() < until:
            for target in tools.call('Target.getTargets')['targetInfos']:
                if target['type'] == 'service_worker' and EXTENSION_ID in target['url']:
                    worker = target['targetId']
            time.sleep(0.2)
        check(worker is not None, 'the extension is loaded with its fixed id')
        session = tools.call('Target.attachToTarget', {'targetId': worker, 'flatten': True})['sessionId']

        def run(expression):
            result = tools.call('Runtime.evaluate', {'expression': expression, 'awaitPromise': True,
                                                     'returnByValue': True}, session)
            if 'exceptionDetails' in result:
                fail(f'{expression}: {result["exceptionDetails"]}')
            return result['result'].get('value')

        def open_tab(address):
            tools.call('Target.createTarget', {'url': address})
            until = time.time() + 20
            while time.time() < until:
                tabs = run(f'chrome.tabs.query({{url: {json.dumps(address)}}}).then(t => t.filter(x => x.status === "complete").map(x => x.id))')
                if tabs:
                    return tabs[0]
                time.sleep(0.1)
            fail(f'{address} did not open')

        tab = open_tab(login_page)
        unpaired = run(f'chrome.storage.local.set({{pairing: {{id: "unknown", key: "{base64.b64encode(key).decode()}"}}}})'
                       f'.then(() => qavex.logins({tab}))')
        check(not unpaired["ok"] and unpaired["error"] == "未配对", f"an extension qavex does not know gets 未配对: {unpaired}")
        run(f'chrome.storage.local.set({{pairing: {{id: "{pairing}", key: "{base64.b64encode(key).decode()}"}}}})')

        logins = run(f'qavex.logins({tab})')
        check(logins['ok'] and [l['account'] for l in logins['logins']] == ['zhang'],
              f'the tab\'s site gets its login: {logins}')
        elsewhere = open_tab(f'http://localhost:{port}/login.html')
        other = run(f'qavex.logins({elsewhere})')
        check(other['ok'] and other['logins'] == [], f'another site gets none: {other}')

        filled = run(f'qavex.fill({tab}, {json.dumps(logins["logins"][0]["id"])})')
        until = time.time() + 10
        while not any(p.startswith('/submit') for p in Pages.seen) and time.time() < until:
            time.sleep(0.1)
        sent = [p for p in Pages.seen if p.startswith('/submit')]
        check(sent == ['/submit?user=zhang&pass=mima-123'], f'the login is filled and sent: {filled}, {sent}')
        check(filled['ok'] and filled['status'] == '已提交登录信息', f'and said as sent: {filled}')

        page = open_tab(f'http://127.0.0.1:{port}/other.html')
        added = run(f'qavex.add({page}, "工作")')
        check(added['ok'], f'the page is added: {added}')
        with sqlite3.connect(os.path.join(program, 'qavex.mdb')) as db:
            rows = db.execute('select 名称, 分类 from 网址 where 地址=?', (f'http://127.0.0.1:{port}/other.html',)).fetchall()
        check(rows == [('要收藏的网页', '工作')], f'qavex holds it: {rows}')
    finally:
        tools.close()
        qavex.terminate()
        try:
            qavex.wait(10)
        except subprocess.TimeoutExpired:
            qavex.kill()
        server.shutdown()
        log.close()
        if os.environ.get('QAVEX_KEEP'):
            print('kept: ' + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
