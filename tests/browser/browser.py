"""A headless chromium driven over its DevTools pipe, and a recorder on 127.0.0.1 for it to read.

Browser: chromium --headless --remote-debugging-pipe, each run with its own profile folder in a
temporary folder; commands are JSON messages ended by a NUL byte on the child's fd 3, answers come
back on its fd 4 ({"id": 1, "method": "Page.navigate", "params": {...}} => {"id": 1, "result": ...}).
It reads the live page (Evaluate) without reloading it, so a test sees the page update by itself.

Station: kiss_test_server and tlm-recorder started in a temporary folder, each on a port the system
picks (read back from their "listening on 127.0.0.1:N" lines), stopped when the test ends.
"""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
GENEROUS_S = 120.0


def WaitFor(what, check, limit_s=GENEROUS_S, every_s=0.25):
    """Calls check() until it returns something true and returns that; fails after limit_s."""
    deadline = time.monotonic() + limit_s
    last = None
    while True:
        last = check()
        if last:
            return last
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting {limit_s:.0f} s for {what}")
        time.sleep(every_s)


class Browser:
    def __init__(self, width, height, dark=False):
        self.profile = tempfile.mkdtemp(prefix="tlm-chromium-")
        commands_read, commands_write = os.pipe()
        answers_read, answers_write = os.pipe()
        # The child's fds 3 and 4 are set up from copies above them, so that neither dup2 can
        # overwrite the other pipe's end.
        high_read = fcntl.fcntl(commands_read, fcntl.F_DUPFD, 10)
        high_write = fcntl.fcntl(answers_write, fcntl.F_DUPFD, 10)
        os.close(commands_read)
        os.close(answers_write)

        def ChildFds():
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)

        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--disable-gpu", "--no-sandbox", "--disable-dev-shm-usage",
             "--remote-debugging-pipe",
             f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
             "--hide-scrollbars", "--no-first-run", "--no-default-browser-check", "about:blank"],
            pass_fds=(3, 4, high_read, high_write), preexec_fn=ChildFds,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(high_read)
        os.close(high_write)
        self.commands = commands_write
        self.answers = answers_read
        self.buffer = b""
        self.next_id = 0
        self.session = None
        try:
            self.Attach(width, height, dark)
        except BaseException:
            self.Close()
            raise

    def Attach(self, width, height, dark):
        page = WaitFor("chromium's first page", lambda: next(
            (t for t in self.Command("Target.getTargets")["targetInfos"] if t["type"] == "page"), None))
        self.session = self.Command("Target.attachToTarget",
                                    {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.Command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        if dark:
            self.Command("Emulation.setEmulatedMedia",
                         {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})

    def Command(self, method, params=None, limit_s=60.0):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + limit_s
        while True:
            while b"\0" in self.buffer:
                text, self.buffer = self.buffer.split(b"\0", 1)
                answer = json.loads(text)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError(f"{method}: {answer['error']}")
                    return answer["result"]
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.answers], [], [], left)[0]:
                raise RuntimeError(f"chromium did not answer {method} within {limit_s:.0f} s")
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise RuntimeError(f"chromium ended while asked {method}")
            self.buffer += chunk

    def Open(self, url):
        self.Command("Page.enable")
        self.Command("Page.navigate", {"url": url})

    def Evaluate(self, expression):
        answer = self.Command("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in answer:
            raise RuntimeError(f"page script failed: {answer['exceptionDetails']}")
        return answer["result"].get("value")

    def Screenshot(self, path):
        data = self.Command("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as picture:
            picture.write(base64.b64decode(data))

    def Close(self):
        try:
            self.Command("Browser.close", limit_s=10)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.Close()


# What the page shows, read from its DOM as a reader sees it (texts and level classes).
PAGE_STATE_JS = r"""
(() => {
  // While the page is still being built (its scripts make the panels after the first answers),
  // some of what is read below is not there yet: that is a page not loaded.
  const ids = ["connection", "main", "stale-PELIKO-5", "stale-ORVANIX", "time-PELIKO-5", "time-ORVANIX",
               "text-sources", "text-outputs", "text-limits"];
  if (ids.some((id) => !document.getElementById(id))) return null;
  const text = (id) => { const e = document.getElementById(id); return e ? e.textContent.trim() : null; };
  const rows = (selector, key) => [...document.querySelectorAll(selector)].map((r) => ({
    key: r.dataset[key] || null, problem: r.classList.contains("problem"),
    cells: [...r.cells].map((c) => c.textContent.trim()), title: r.title }));
  const state = { connection: document.getElementById("connection").dataset.state || "",
                  connection_text: text("connection"), outdated: document.getElementById("main").classList.contains("outdated"),
                  satellites: {}, texts: {},
                  sources: rows("#sources tbody tr", "source"), outputs: rows("#outputs tbody tr", "output"),
                  alarms: rows("#alarms tbody tr", "kind"), passes: rows("#passes tbody tr", "satellite") };
  for (const name of ["PELIKO-5", "ORVANIX"]) {
    const badge = document.getElementById("stale-" + name);
    const cells = {};
    for (const cell of document.querySelectorAll(`td.value[data-satellite="${name}"]`)) {
      cells[cell.dataset.channel] = { text: cell.textContent, level: cell.dataset.level || "",
                                      classes: cell.className };
    }
    state.satellites[name] = { time: document.getElementById("time-" + name).getAttribute("datetime"),
                               badge: badge.textContent.trim(), badge_state: badge.dataset.state || "",
                               cells };
  }
  for (const key of ["sources", "outputs", "limits"]) {
    const line = document.getElementById("text-" + key);
    state.texts[key] = { text: line.textContent.trim(), problem: line.classList.contains("problem") };
  }
  return state;
})()
"""


def PageState(browser):
    """What the page shows; None while it has not loaded."""
    return browser.Evaluate(PAGE_STATE_JS)


def WaitForPage(browser, what, condition, limit_s=GENEROUS_S):
    """The page's state once condition(state) holds, reading the page again and again."""
    def Check():
        state = PageState(browser)
        return state if state and condition(state) else None
    return WaitFor(what, Check, limit_s)


def FreePort():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Station:
    """A kiss_test_server per entry of servers (its options), and tlm-recorder reading them all
    (SOURCE lines) with conf.ini + conf_lines. Servers listed in paused are stopped (SIGSTOP) before
    the recorder starts: it connects, and hears nothing from them until Resume(index).
    before_start(folder) may write files there that conf_lines name."""

    def __init__(self, recorder, kiss_test_server, servers, conf_lines=(), token=None,
                 before_start=None, paused=()):
        self.folder = tempfile.mkdtemp(prefix="tlm-web-page-")
        self.token = token
        self.processes = []
        self.servers = []
        self.kiss_ports = []
        self.recorder = None
        try:
            self.Begin(recorder, kiss_test_server, servers, conf_lines, before_start, paused)
        except BaseException:
            self.Close()
            raise

    def Begin(self, recorder, kiss_test_server, servers, conf_lines, before_start, paused):
        if before_start:
            before_start(self.folder)
        for index, options in enumerate(servers):
            server = self.Start([kiss_test_server, "--port", "0", *options], f"kiss{index}")
            self.kiss_ports.append(self.WaitForPort(server, "kiss_test_server"))
            if index in paused:
                server.send_signal(signal.SIGSTOP)
            self.servers.append(server)
        # The web view takes no port 0: a free port is picked, and picked again when another
        # program took it before the recorder (which then refuses to start and says so).
        for attempt in range(10):
            self.http_port = FreePort()
            conf = [f"SOURCE=tcp://127.0.0.1:{port}" for port in self.kiss_ports]
            conf += [f"HTTP_PORT={self.http_port}", "HTTP_ADDRESS=127.0.0.1", *conf_lines]
            if self.token:
                conf.append(f"HTTP_TOKEN={self.token}")
            with open(os.path.join(self.folder, "conf.ini"), "w") as conf_file:
                conf_file.write("\n".join(conf) + "\n")
            self.recorder = self.Start([recorder, "--config", os.path.join(self.folder, "conf.ini"),
                                        "--capture-dir", os.path.join(self.folder, "captures")],
                                       f"recorder{attempt}")
            try:
                self.WaitForPort(self.recorder, "tlm-recorder")
                break
            except AssertionError:
                if self.recorder.poll() is None or str(self.http_port) not in self.Log(self.recorder):
                    raise
        self.url = f"http://127.0.0.1:{self.http_port}"

    def Start(self, command, name):
        log = open(os.path.join(self.folder, f"{name}.log"), "w")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, cwd=self.folder,
                                   start_new_session=True)
        process.log_path = log.name
        log.close()
        self.processes.append(process)
        return process

    def Log(self, process):
        with open(process.log_path) as log:
            return log.read()

    def WaitForPort(self, process, name):
        def Port():
            if process.poll() is not None:
                raise AssertionError(f"{name} ended: {self.Log(process)}")
            ports = [int(p) for p in re.findall(r"listening on (?:http://)?127\.0\.0\.1:(\d+)", self.Log(process))]
            ports = [p for p in ports if p not in self.kiss_ports]
            return ports[0] if ports else None
        try:
            return WaitFor(f"{name} to listen", Port)
        except AssertionError as error:
            raise AssertionError(f"{error}; it wrote: {self.Log(process)[-2000:]}") from None

    def Api(self, path, token=None):
        """The JSON of path, sent with the station's token (or the one given)."""
        request = urllib.request.Request(self.url + path)
        token = token or self.token
        if token:
            request.add_header("Authorization", f"Bearer {token}")
        with urllib.request.urlopen(request, timeout=30) as answer:
            return json.load(answer)

    def Resume(self, index):
        self.servers[index].send_signal(signal.SIGCONT)

    def Close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGCONT)
                process.send_signal(signal.SIGINT if process is self.recorder else signal.SIGTERM)
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.Close()
