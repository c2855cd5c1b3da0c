#!/usr/bin/env python3
"""The qavex extension in a real browser, with the real qavex and the real host.

    browser_e2e.py BUILD_DIR chromium|firefox [--bench N]

qavex runs offscreen from a directory of its own, holding a collection with one login bookmark for
a local page and one pairing (as a yes in qavex's window would have left it). Chromium runs
headless with the extension loaded and the host's manifest in its profile, driven through its
DevTools protocol on a pipe (the popup's calls made in the extension's background); Firefox ESR
headless with the unsigned extension in a profile of its own, driven through Marionette from the
popup's own page opened as a tab. Checked: unpaired gets nothing; the tab's own site gets its login, another site none;
the login is filled and sent to the page; the page is added to qavex.
"""
import base64
import http.server
import json
import os

try:
    import pyotp
except ImportError:
    pyotp = None
import secrets
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import zipfile
import time

EXTENSION_ID = 'cfnmiiigfhenkjcnnechpeljapjlimkm'
GECKO_ID = 'browser-extension@qavex.org'
OTP_SECRET = 'JBSWY3DPEHPK3PXP'
FIREFOX_UUID = '5b8d2a4e-7c1f-4e0a-9d3b-2f6a1c8e4d70'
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
        if self.path.startswith('/submit') or self.path.startswith('/code'):
            self.path = '/submit'
        elif self.path.startswith('/otp-submit'):
            self.path = '/code.html'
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


class Marionette:
    """Firefox's Marionette: length-prefixed JSON on a local port."""

    def __init__(self, command, env, log, port):
        self.process = subprocess.Popen(command, env=env, stdout=log, stderr=log)
        until = time.time() + 60
        self._socket = None
        while not self._socket and time.time() < until:
            try:
                self._socket = socket.create_connection(('127.0.0.1', port))
            except OSError:
                time.sleep(0.2)
        if not self._socket:
            fail('Firefox did not open its Marionette port')
        self._buffer = b''
        self._next = 0
        self._read()

    def _read(self):
        while b':' not in self._buffer:
            self._buffer += self._receive()
        length, rest = self._buffer.split(b':', 1)
        while len(rest) < int(length):
            rest += self._receive()
        self._buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _receive(self):
        chunk = self._socket.recv(1 << 16)
        if not chunk:
            fail('the browser ended')
        return chunk

    def call(self, name, params=None):
        self._next += 1
        data = json.dumps([0, self._next, name, params or {}]).encode()
        self._socket.sendall(str(len(data)).encode() + b':' + data)
        while True:
            message = self._read()
            if message[0] == 1 and message[1] == self._next:
                if message[2]:
                    fail(f'{name}: {message[2].get("message")}')
                return message[3]

    def close(self):
        self.process.kill()
        self.process.wait()


def start_chromium(profile, extension, env, log):
    tools = DevTools(['chromium', '--headless=new', '--no-sandbox', '--no-first-run', '--remote-debugging-pipe',
                      f'--user-data-dir={profile}', f'--load-extension={extension}',
                      f'--disable-extensions-except={extension}', 'about:blank'], env, log)
    worker = None
    until = time.time() + 30
    while not worker and time.time() < until:
        for target in tools.call('Target.getTargets')['targetInfos']:
            if target['type'] == 'service_worker' and EXTENSION_ID in target['url']:
                worker = target['targetId']
        time.sleep(0.2)
    check(worker is not None, 'the extension is loaded with its fixed id')
    session = tools.call('Target.attachToTarget', {'targetId': worker, 'flatten': True})['sessionId']

    # In the extension's background, where the popup's calls are answered.
    def run(expression):
        result = tools.call('Runtime.evaluate', {'expression': expression, 'awaitPromise': True,
                                                 'returnByValue': True}, session)
        if 'exceptionDetails' in result:
            fail(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    # Attached early, the worker may still be starting: its first context has no extension APIs yet.
    until = time.time() + 30
    while time.time() < until:
        ready = tools.call('Runtime.evaluate', {'expression': 'typeof chrome === "object" && !!chrome.tabs',
                                                'returnByValue': True}, session)
        if ready.get('result', {}).get('value') is True:
            break
        time.sleep(0.2)
    else:
        fail('the extension\'s background did not start in Chromium')

    tools.run = run
    tools.act = lambda name, *args: f'qavex.{name}(...{json.dumps(args)})'
    return tools


def start_firefox(profile, extension, env, log):
    # The extension packed into the profile, unsigned (ESR takes it so), with a fixed inner address.
    os.makedirs(os.path.join(profile, 'extensions'))
    with zipfile.ZipFile(os.path.join(profile, 'extensions', GECKO_ID + '.xpi'), 'w') as packed:
        for root, _, files in os.walk(extension):
            for name in files:
                packed.write(os.path.join(root, name), os.path.relpath(os.path.join(root, name), extension))
    marionette_port = free_port()
    prefs = {
        'xpinstall.signatures.required': False,
        'extensions.autoDisableScopes': 0,
        'extensions.enabledScopes': 15,
        'extensions.webextensions.uuids': json.dumps({GECKO_ID: FIREFOX_UUID}),
        'marionette.port': marionette_port,
        'browser.shell.checkDefaultBrowser': False,
        'datareporting.policy.dataSubmissionEnabled': False,
        'toolkit.telemetry.reportingpolicy.firstRun': False,
        'browser.startup.homepage_override.mstone': 'ignore',
    }
    with open(os.path.join(profile, 'user.js'), 'w') as f:
        for name, value in prefs.items():
            f.write(f'user_pref({json.dumps(name)}, {json.dumps(value)});\n')
    tools = Marionette(['firefox-esr', '--headless', '--marionette', '--remote-allow-system-access', '--no-remote',
                        '--profile', profile, 'about:blank'], dict(env, MOZ_HEADLESS='1'), log, marionette_port)
    tools.call('WebDriver:NewSession', {'capabilities': {}})
    # The popup's own page, opened as a tab: from there the popup's calls reach the background.
    popup = f'moz-extension://{FIREFOX_UUID}/popup.html'
    tools.call('Marionette:SetContext', {'value': 'chrome'})
    tools.call('WebDriver:ExecuteScript', {'script': f'gBrowser.selectedTab = gBrowser.addTab({json.dumps(popup)}, '
                                           '{triggeringPrincipal: Services.scriptSecurityManager.getSystemPrincipal()});',
                                           'args': []})
    tools.call('Marionette:SetContext', {'value': 'content'})
    until = time.time() + 30
    while time.time() < until:
        handles = tools.call('WebDriver:GetWindowHandles')
        tools.call('WebDriver:SwitchToWindow', {'handle': handles[-1]})
        if tools.call('WebDriver:GetCurrentURL')['value'] == popup and tools.call(
                'WebDriver:ExecuteScript', {'script': 'return typeof chrome === "object" && !!chrome.runtime', 'args': []})['value']:
            break
        time.sleep(0.2)
    else:
        fail('the extension did not load in Firefox')
    check(True, 'the extension is loaded with its fixed id')

    def run(expression):
        script = ('const done = arguments[arguments.length - 1];'
                  f'Promise.resolve({expression}).then(v => done(JSON.stringify(v === undefined ? null : v)),'
                  ' e => done(JSON.stringify({thrown: String(e)})));')
        value = json.loads(tools.call('WebDriver:ExecuteAsyncScript', {'script': script, 'args': []})['value'])
        if isinstance(value, dict) and 'thrown' in value:
            fail(f'{expression}: {value["thrown"]}')
        return value

    tools.run = run
    tools.act = lambda name, *args: f'chrome.runtime.sendMessage({{act: {json.dumps(name)}, args: {json.dumps(args)}}})'
    return tools


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def main():
    build, browser = os.path.abspath(sys.argv[1]), sys.argv[2]
    # --bench N: the fill timed N more times on fresh tabs (bench/README.md).
    bench = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == '--bench' else 0
    if pyotp is None:
        print('missing component: python3-pyotp (apt-get install python3-pyotp)', file=sys.stderr)
        sys.exit(1 if os.environ.get('CI') else 0)
    command = {'chromium': 'chromium', 'firefox': 'firefox-esr'}.get(browser)
    if not command:
        fail(f'unknown browser {browser}')
    if not shutil.which(command):
        # Outside CI a missing browser is a skip, said as such; in CI it fails.
        print(f'missing component: {command} (apt-get install {command})', file=sys.stderr)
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
    # Another site (another loopback address) for the login with a one-time code.
    otp_server = http.server.ThreadingHTTPServer(('127.0.0.2', 0), Pages)
    threading.Thread(target=otp_server.serve_forever, daemon=True).start()
    otp_page = f'http://127.0.0.2:{otp_server.server_address[1]}/otp-login.html'
    with open(lines, 'w', encoding='utf-8') as f:
        f.write(f'扩展测试|{login_page}|工作|\n')
        f.write(f'两步登录|{otp_page}|工作|\n')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', XDG_RUNTIME_DIR=runtime)
    subprocess.run([os.path.join(program, 'qavex'), '--import', lines], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    key = secrets.token_bytes(32)
    pairing = 'e2e' + secrets.token_hex(8)
    with sqlite3.connect(os.path.join(program, 'qavex.mdb')) as db:
        db.execute("update 网址 set 账号='zhang', 密码='mima-123' where 地址=?", (login_page,))
        db.execute("update 网址 set 账号='li', 密码='mima-otp', 动态验证码密钥=? where 地址=?", (OTP_SECRET, otp_page))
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
    extension = os.path.join(build, 'browser-extension')
    browser_env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'))
    # The manifests as a user installs them.
    installed = subprocess.run([os.path.join(build, 'qavex'), '--install-browser-host'], env=browser_env,
                               capture_output=True, text=True)
    check(installed.returncode == 0 and extension in installed.stdout,
          f'qavex --install-browser-host names the extension: {installed.stdout} {installed.stderr}')
    if browser == 'chromium':
        # The user's own profile directory, where the user's hosts are looked for.
        tools = start_chromium(os.path.join(home, '.config', 'chromium'), extension, browser_env, log)
    else:
        tools = start_firefox(profile, extension, browser_env, log)
    try:
        run = tools.run

        def open_tab(address):
            run(f'chrome.tabs.create({{url: {json.dumps(address)}, active: false}})')
            until = time.time() + 20
            while time.time() < until:
                # Compared here: a match pattern with a port is not one every browser takes.
                tabs = run('chrome.tabs.query({})'
                           f'.then(t => t.filter(x => x.url === {json.dumps(address)} && x.status === "complete")'
                           '.map(x => x.id))')
                if tabs:
                    return tabs[0]
                time.sleep(0.1)
            fail(f'{address} did not open: {run("chrome.tabs.query({}).then(t => t.map(x => [x.url, x.status]))")}')

        act = tools.act
        tab = open_tab(login_page)
        wrong = {'id': 'unknown', 'key': base64.b64encode(key).decode()}
        unpaired = run(f'chrome.storage.local.set({{pairing: {json.dumps(wrong)}}}).then(() => {act("logins", tab)})')
        check(not unpaired['ok'] and unpaired['error'] == '未配对',
              f'an extension qavex does not know gets 未配对: {unpaired}')
        right = {'id': pairing, 'key': base64.b64encode(key).decode()}
        run(f'chrome.storage.local.set({{pairing: {json.dumps(right)}}})')

        logins = run(act('logins', tab))
        check(logins['ok'] and [l['account'] for l in logins['logins']] == ['zhang'],
              f'the tab\'s site gets its login: {logins}')
        if browser == 'chromium':
            # The popup itself, as its page shows the tab's logins (looked at with QAVEX_POPUP_SHOT=file.png).
            target = tools.call('Target.createTarget',
                                {'url': f'chrome-extension://{EXTENSION_ID}/popup.html?tab={tab}'})['targetId']
            page_session = tools.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
            tools.call('Emulation.setDeviceMetricsOverride', {'width': 340, 'height': 300, 'deviceScaleFactor': 1,
                                                              'mobile': False}, page_session)
            shown = ''
            until = time.time() + 10
            while '扩展测试' not in shown and time.time() < until:
                shown = tools.call('Runtime.evaluate', {'expression': 'document.body.innerText',
                                                        'returnByValue': True}, page_session)['result'].get('value', '')
                time.sleep(0.1)
            check('扩展测试（zhang）' in shown and '添加到 qavex' in shown, f'the popup lists the login: {shown!r}')
            if os.environ.get('QAVEX_POPUP_SHOT'):
                shot = tools.call('Page.captureScreenshot', {'format': 'png'}, page_session)['data']
                with open(os.environ['QAVEX_POPUP_SHOT'], 'wb') as f:
                    f.write(base64.b64decode(shot))
            tools.call('Target.closeTarget', {'targetId': target})
        elsewhere = open_tab(f'http://localhost:{port}/login.html')
        other = run(act('logins', elsewhere))
        check(other['ok'] and other['logins'] == [], f'another site gets none: {other}')

        filled = run(act('fill', tab, logins['logins'][0]['id']))
        until = time.time() + 10
        while not any(p.startswith('/submit') for p in Pages.seen) and time.time() < until:
            time.sleep(0.1)
        sent = [p for p in Pages.seen if p.startswith('/submit')]
        check(sent == ['/submit?user=zhang&pass=mima-123'], f'the login is filled and sent: {filled}, {sent}')
        check(filled['ok'] and filled['status'] == '已提交登录信息', f'and said as sent: {filled}')

        # The one-time code after the password, on the page that asks for it next.
        code_tab = open_tab(otp_page)
        code_logins = run(act('logins', code_tab))
        check([l['account'] for l in code_logins.get('logins', [])] == ['li'] and code_logins['logins'][0]['hasCode'],
              f'a login with an authenticator secret is offered: {code_logins}')
        with_code = run(act('fill', code_tab, code_logins['logins'][0]['id']))
        until = time.time() + 10
        while not any(p.startswith('/code') for p in Pages.seen) and time.time() < until:
            time.sleep(0.1)
        codes = [p.split('code=')[-1] for p in Pages.seen if p.startswith('/code?')]
        totp = pyotp.TOTP(OTP_SECRET)
        check('/otp-submit?user=li&pass=mima-otp' in Pages.seen and len(codes) == 1 and
              any(totp.verify(codes[0], for_time=time.time() + shift) for shift in (-30, 0)),
              f'the code follows the password and is the authenticator\'s: {with_code}, {codes}')
        check(with_code['ok'] and with_code['status'] == '已提交登录信息和动态验证码', f'and said so: {with_code}')

        if bench:
            times = []
            for _ in range(bench):
                again = open_tab(login_page + f'?run={len(times)}')
                result = run(act('fill', again, logins['logins'][0]['id']))
                if not result['ok'] or result['filledMs'] is None:
                    fail(f'benchmark fill: {result}')
                times.append(result['filledMs'])
            times.sort()
            print(f'{browser}: popup click to filled fields, {bench} runs: median {times[len(times) // 2]:.1f} ms, '
                  f'at most {times[-1]:.1f} ms (goal 150 ms)')

        page = open_tab(f'http://127.0.0.1:{port}/other.html')
        added = run(act('add', page, '工作'))
        check(added['ok'], f'the page is added: {added}')
        with sqlite3.connect(os.path.join(program, 'qavex.mdb')) as db:
            rows = db.execute('select 名称, 分类 from 网址 where 地址=?',
                              (f'http://127.0.0.1:{port}/other.html',)).fetchall()
        check(rows == [('要收藏的网页', '工作')], f'qavex holds it: {rows}')

        # A login typed by hand on a site qavex has none for: offered, and kept once the user says yes.
        by_hand = f'http://localhost:{port}/login.html?by=hand'
        hand = open_tab(by_hand)
        run(f'chrome.scripting.executeScript({{target: {{tabId: {hand}}}, func: () => {{'
            'const form = document.forms[0]; form.user.value = "wu"; form.pass.value = "shoudong-456";'
            'form.requestSubmit(); }})')
        until = time.time() + 10
        offer = {}
        while not offer.get('account') and time.time() < until:
            offer = run(act('offer', hand))
            time.sleep(0.1)
        check(offer.get('account') == 'wu' and 'password' not in offer, f'a login typed by hand is offered: {offer}')
        saved = run(act('answerOffer', hand, True, '工作'))
        check(saved['ok'], f'and kept after a yes: {saved}')
        with sqlite3.connect(os.path.join(program, 'qavex.mdb')) as db:
            rows = db.execute('select 账号, 密码 from 网址 where 地址=?', (by_hand,)).fetchall()
        check(rows == [('wu', 'shoudong-456')], f'qavex holds the login: {rows}')
    finally:
        tools.close()
        qavex.terminate()
        try:
            qavex.wait(10)
        except subprocess.TimeoutExpired:
            qavex.kill()
        server.shutdown()
        otp_server.shutdown()
        log.close()
        if os.environ.get('QAVEX_KEEP'):
            print('kept: ' + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
