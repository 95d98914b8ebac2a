"""The end-to-end harness of the real program: its processes, the mock
service in its serving mode, a virtual display, and the program started from
a folder of its own that holds its first-run settings file, natively or (for
the Windows build) under wine.

Every wait is bounded; everything talks over loopback only.
"""

import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request


def fail(text):
    print("FAIL: " + text, flush=True)
    raise SystemExit(1)


def wait_for(what, predicate, limit=60.0, step=0.1):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    fail("timed out after %.0f s waiting for %s" % (limit, what))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def no_proxies():
    """Loopback only: no proxy of the machine may stand in between."""
    for name in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        os.environ.pop(name, None)
    os.environ["NO_PROXY"] = os.environ["no_proxy"] = "localhost,127.0.0.1"


class Run:
    """The processes of one test run and its work folder; close() ends
    whatever still runs and removes the folder."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="wendlow-e2e-")
        self.processes = []

    def start(self, arguments, **options):
        options.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(arguments, **options)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    pass
        shutil.rmtree(self.work, ignore_errors=True)

    def start_display(self):
        """A virtual X display of the run's own, with no window manager; sets DISPLAY."""
        if not shutil.which("Xvfb"):
            fail("Xvfb is missing (scripts/setup.sh installs it)")
        display_read, display_write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(display_write), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                   pass_fds=(display_write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(display_write)
        display = b""
        deadline = time.monotonic() + 30
        while not display.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(display_read, 64)
            if not chunk:
                break
            display += chunk
        os.close(display_read)
        if not display.strip():
            fail("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display.decode().strip()

    def start_mock(self, mock_service, uploads=None):
        """The mock service (serving mode with `uploads`); its port file's contents."""
        port_file = os.path.join(self.work, "ports.json")
        arguments = ["/usr/bin/python3", "-I", mock_service, "--work-dir", os.path.join(self.work, "mock"),
                     "--port-file", port_file, "--parent-pid", str(os.getpid()),
                     "--idle-limit", "600", "--max-lifetime", "900"]
        if uploads:
            arguments += ["--serve", uploads]
        self.start(arguments, stdout=open(os.path.join(self.work, "service.out"), "w"), stderr=subprocess.STDOUT)
        ports = wait_for("the mock service", lambda: json.loads(read(port_file) or b"null"), 60)
        if "error" in ports:
            fail("the mock did not start: " + ports["error"])
        return ports


def control(ports, path):
    with urllib.request.urlopen("http://127.0.0.1:%d%s" % (ports["control_port"], path), timeout=10) as reply:
        return json.loads(reply.read().decode("utf-8"))


def script_replies(ports, replies):
    body = json.dumps(replies).encode("utf-8")
    request = urllib.request.Request("http://127.0.0.1:%d/replies" % ports["control_port"], data=body,
                                     headers={"Content-Type": "application/json"}, method="POST")
    with urllib.request.urlopen(request, timeout=10) as reply:
        reply.read()


def fields_of(request):
    return {part["name"]: part for part in request.get("parts", []) if part.get("name")}


class Client:
    """The real program, copied into a program folder of the run's own with
    its first-run settings file beside it, with a data folder, a runtime
    folder and single-instance names of the run's own, so that neither a
    real client nor another test run is ever met.

    With `wine_run` (scripts/wine-run.sh) the program is the Windows build
    and runs under wine; paths handed to it are then written as wine's
    drive Z: shows them."""

    def __init__(self, run, wendlow, ports, settings, wine_run=None):
        self.run = run
        self.wine_run = wine_run
        work = run.work
        program_folder = os.path.join(work, "program")
        os.makedirs(program_folder)
        self.program = os.path.join(program_folder, os.path.basename(wendlow))
        shutil.copy2(wendlow, self.program)
        host = "localhost:%d" % ports["https_port"]
        with open(os.path.join(program_folder, "base_config.json"), "w") as f:
            json.dump(dict({"url": host, "api_url": host}, **settings), f)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        local_data = os.path.join(work, "data")
        self.data_folder = os.path.join(local_data, "Wendlow")
        self.activities = os.path.join(self.data_folder, "activities")
        self.log_path = os.path.join(self.data_folder, "log", "debug_log.txt")
        self.environment = dict(os.environ, XDG_DATA_HOME=local_data, XDG_RUNTIME_DIR=runtime,
                                WENDLOW_TEST_CA_FILE=self.native_path(ports["ca_file"]),
                                WENDLOW_TEST_INSTANCE_SUFFIX="-e2e-%d" % os.getpid(),
                                WENDLOW_TEST_LOCAL_APPDATA=self.native_path(local_data))
        self.outputs = 0

    def native_path(self, path):
        if not self.wine_run:
            return path
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def start(self, arguments=()):
        """Starts one process of the program; it and the file of its output."""
        self.outputs += 1
        output = os.path.join(self.run.work, "client-%d.out" % self.outputs)
        command = ([self.wine_run] if self.wine_run else []) + [self.program] + list(arguments)
        process = self.run.start(command, env=self.environment, stdout=open(output, "w"), stderr=subprocess.STDOUT)
        return process, output

    def log(self):
        return read(self.log_path).decode("utf-8", "replace")
