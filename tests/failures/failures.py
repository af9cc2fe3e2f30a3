#!/usr/bin/python3
"""Provokes failures for real in hosts in C++, C and Python and in mtlsync, and checks that all of
them report each failure in the same words, those of the table in the documents.

usage: failures.py SOURCE_FOLDER FOLDER_OF_THE_BUILT_PROGRAMS [--write]

A row that cannot be provoked here, such as a full disk by a user who may not mount one, is not
looked at.
"""

import contextlib
import ctypes
import fcntl
import json
import os
import pathlib
import re
import resource
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

SOURCE = pathlib.Path(sys.argv[1]).resolve()
BIN = pathlib.Path(sys.argv[2]).resolve()
DOCUMENT = SOURCE / "docs" / "failures.md"
BEGIN, END = "<!-- failures: begin -->\n", "<!-- failures: end -->\n"
LONGEST_SECONDS = 120

sys.path.insert(0, str(SOURCE / "python" / "tests"))
sys.path.insert(0, str(SOURCE / "python"))
os.environ["MTLLIB_LIBRARY"] = str(BIN / "libmtlhost.so")
os.environ["PYTHONPATH"] = str(SOURCE / "python")
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"
os.environ["LC_ALL"] = "C"
sys.dont_write_bytecode = True

from scripted_server import ScriptedServer, refusing_address  # noqa: E402
from signed_library import FIRST_TIME, SignedLibrary  # noqa: E402

_libc = ctypes.CDLL(None, use_errno=True)


class NotHere(Exception):
    """This failure cannot be provoked by this user."""


class Failure:
    """How a host is to fail."""

    def __init__(self, address, folder=None, environment=None, limit=None, act=None, **options):
        self.address = address
        self.folder = folder
        self.environment = environment or {}
        self.limit = limit
        """Called in the process before the host is."""
        self.act = act
        """Called with the running host."""
        self.options = options


# Hosts.


def run(command, failure, text=None):
    process = subprocess.Popen(
        command,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        env={**os.environ, **failure.environment},
        preexec_fn=failure.limit,
        text=True,
    )
    try:
        if failure.act is not None:
            failure.act(process)
        output, errors = process.communicate(timeout=LONGEST_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        raise
    return output, errors


def by_host(command, failure, folder):
    options = [f"{name}={value}" for name, value in failure.options.items()]
    output, errors = run([*command, failure.address, folder, *options], failure)
    lines = output.split("\n")
    assert len(lines) == 5, f"{command}: {output!r} {errors!r}"
    return tuple(lines[:4])


def in_cpp(failure, folder):
    return by_host([str(BIN / "failures_cpp_host")], failure, folder)


def in_c(failure, folder):
    return by_host([str(BIN / "failures_c_host")], failure, folder)


def in_python(failure, folder):
    host = pathlib.Path(__file__).with_name("python_host.py")
    return by_host([sys.executable, str(host)], failure, folder)


MTLSYNC_OPTIONS = {
    "ca": "--ca-file",
    "proxy": "--proxy",
    "module": "--module",
    "key": "--key",
    "connect": "--connect-timeout",
    "stall": "--stall-timeout",
}


def in_mtlsync(failure, folder):
    command = [str(BIN / "mtlsync"), "--json"]
    if "module" not in failure.options:
        command += ["--retries", "0"]
    if "proxy" not in failure.options:
        command.append("--no-proxy")
    for name, value in failure.options.items():
        if name != "cancel":
            command += [MTLSYNC_OPTIONS[name], value]
    if "cancel" in failure.options:
        failure = Failure(failure.address, act=interrupt_when_held(failure.server))
    output, errors = run([*command, failure.address, folder], failure)
    told = [json.loads(line) for line in output.splitlines()]
    (error,) = (event for event in told if event["event"] == "error")
    if error["kind"] != "cancelled":
        assert f"mtlsync: error: {error['sentence']}\n" in errors, errors
        assert error["hint"] in errors, errors
    return tuple(error[name] for name in ("kind", "about", "sentence", "hint"))


HOSTS = {"C++": in_cpp, "C": in_c, "Python": in_python, "mtlsync": in_mtlsync}


# What fails.


@contextlib.contextmanager
def served(files=None):
    server = ScriptedServer()
    server.publish({"oak.tx": b"oak"} if files is None else files)
    try:
        yield server
    finally:
        server.stop()


@contextlib.contextmanager
def served_by_tls(certificate, folder):
    """A library behind TLS, with this certificate."""
    server = ScriptedServer()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder / f"{certificate}.pem", folder / f"{certificate}.key")
    listener = server._listener
    listener.socket = context.wrap_socket(
        listener.socket, server_side=True, do_handshake_on_connect=False
    )
    server.publish({})
    try:
        yield server.url.replace("http:", "https:")
    finally:
        server.stop()


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def make_certificate(folder, name, names, days, issuer="authority"):
    key, request, file = (str(folder / (name + end)) for end in (".key", ".csr", ".pem"))
    new = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key]
    if issuer is None:
        openssl("req", "-x509", *new, "-days", days, "-subj", f"/CN={name}", "-out", file)
        return
    extensions = folder / "extensions"
    extensions.write_text(f"subjectAltName={names}\n")
    openssl("req", *new, "-subj", f"/CN={name}", "-out", request)
    openssl(
        *("x509", "-req", "-in", request, "-CA", str(folder / f"{issuer}.pem")),
        *("-CAkey", str(folder / f"{issuer}.key"), "-CAcreateserial", "-days", days),
        *("-extfile", str(extensions), "-out", file),
    )


@contextlib.contextmanager
def full_backlog():
    """A port where connecting does not come to an end."""
    with contextlib.ExitStack() as stack:
        listener = stack.enter_context(socket.socket())
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        for _ in range(8):
            waiting = stack.enter_context(socket.socket())
            waiting.setblocking(False)
            waiting.connect_ex(listener.getsockname())
        yield listener.getsockname()[1]


@contextlib.contextmanager
def disk(folder, options):
    """A small disk of its own, mounted in this process's place."""
    folder.mkdir(exist_ok=True)
    mounted = subprocess.run(
        ["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)], capture_output=True
    )
    if mounted.returncode != 0:
        raise NotHere
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", str(folder)], check=True)


def without_privileges():
    """The super-user must not overcome permissions: nobody regains these when a program starts."""
    for capability in (1, 2, 3):  # CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER
        _libc.prctl(24, capability, 0, 0, 0)  # PR_CAPBSET_DROP


def interrupt_when_held(server):
    def act(process):
        server.wait_for("/lib/id.txt")
        process.send_signal(signal.SIGINT)

    return act


@contextlib.contextmanager
def unknown_name(_):
    # No server is asked for a name with a part of more than 63 characters.
    yield Failure(f"http://{'n' * 64}.invalid/lib")


@contextlib.contextmanager
def refused(_):
    with refusing_address() as (host, port):
        yield Failure(f"http://{host}:{port}/lib")


@contextlib.contextmanager
def no_connection_in_time(_):
    with full_backlog() as port:
        yield Failure(f"http://127.0.0.1:{port}/lib", connect="1")


def by_certificate(name, trusts=True):
    @contextlib.contextmanager
    def provoke(folder):
        with served_by_tls(name, folder) as url:
            trust = {"ca": str(folder / "authority.pem")} if trusts else {}
            yield Failure(url, **trust)

    return provoke


@contextlib.contextmanager
def https_to_http(_):
    with served() as server:
        yield Failure(server.url.replace("http:", "https:"))


@contextlib.contextmanager
def http_to_https(folder):
    with served_by_tls("localhost", folder) as url:
        yield Failure(url.replace("https:", "http:"))


def by_status(status, path="/lib/id.txt"):
    @contextlib.contextmanager
    def provoke(_):
        with served() as server:
            server.serve(path, b"", status=status)
            yield Failure(server.url)

    return provoke


def by_content(*paths, content):
    @contextlib.contextmanager
    def provoke(_):
        with served() as server:
            for path in paths:
                server.serve(path, content)
            yield Failure(server.url)

    return provoke


@contextlib.contextmanager
def cut(_):
    with served() as server:
        server.cut("/lib/oak.tx", b"oa")
        yield Failure(server.url)


@contextlib.contextmanager
def stalled(_):
    with served() as server:
        server.hold("/lib/id.txt")  # The first request: others may well take a second.
        try:
            yield Failure(server.url, stall="1")
        finally:
            server.release("/lib/id.txt")


@contextlib.contextmanager
def disk_full(folder):
    with served({"oak.tx": bytes(300000)}) as server, disk(folder / "disk", "size=128k") as place:
        yield Failure(server.url, folder=place / "copy")


@contextlib.contextmanager
def read_only(folder):
    with served() as server, disk(folder / "disk", "size=1m,ro") as place:
        yield Failure(server.url, folder=place / "copy")


@contextlib.contextmanager
def not_permitted(folder):
    place = folder / "of others"
    place.mkdir(exist_ok=True)
    place.chmod(0o555)
    with served() as server:
        limit = without_privileges if os.geteuid() == 0 else None
        yield Failure(server.url, folder=place / "copy", limit=limit)
    place.chmod(0o755)


@contextlib.contextmanager
def path_too_long(folder):
    with served() as server:
        yield Failure(server.url, folder=folder / ("n" * 300))


def in_the_way(make):
    @contextlib.contextmanager
    def provoke(folder):
        copy = folder / "copy"
        copy.mkdir()
        make(copy)
        with served() as server:
            yield Failure(server.url, folder=copy)

    return provoke


def by_proxy(status):
    """A proxy that answers a request for a tunnel so."""

    @contextlib.contextmanager
    def provoke(_):
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen()

            def serve():
                with contextlib.suppress(OSError):
                    while True:
                        connection, _ = listener.accept()
                        with connection:
                            connection.recv(65536)
                            connection.sendall(
                                f"HTTP/1.1 {status} No\r\nContent-Length: 0\r\n\r\n".encode()
                            )

            threading.Thread(target=serve, daemon=True).start()
            port = listener.getsockname()[1]
            yield Failure("https://materials.example/lib", proxy=f"127.0.0.1:{port}")
            listener.shutdown(socket.SHUT_RDWR)

    return provoke


@contextlib.contextmanager
def no_proxy_there(_):
    with refusing_address() as (host, port):
        yield Failure("http://materials.example/lib", proxy=f"{host}:{port}")


@contextlib.contextmanager
def wrong_proxy(_):
    yield Failure(
        "http://materials.example/lib", proxy="socks5://user:secret@proxy.example:1080"
    )


@contextlib.contextmanager
def no_module(_):
    yield Failure("http://materials.example/lib", module="/no/such/libmtllib.so")


@contextlib.contextmanager
def wrong_module(_):
    yield Failure(
        "http://materials.example/lib",
        module=str(BIN / "libfake_module.so"),
        environment={"MTLSYNC_FAKE": "version 99"},
    )


@contextlib.contextmanager
def second_run(folder):
    copy = folder / "copy"
    (copy / ".mtllib").mkdir(parents=True)
    with served() as server, open(copy / ".mtllib" / "lock", "w+") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        lock.write("4711\n")
        lock.flush()
        yield Failure(server.url, folder=copy)


@contextlib.contextmanager
def cancelled(_):
    with served() as server:
        server.hold("/lib/id.txt")
        failure = Failure(server.url, cancel="1")
        failure.server = server
        try:
            yield failure
        finally:
            server.release("/lib/id.txt")


@contextlib.contextmanager
def not_authentic(_):
    with served() as server:
        yield Failure(server.url, key=SignedLibrary(server).public_key)


@contextlib.contextmanager
def expired(_):
    with served() as server:
        oak = SignedLibrary(server)
        oak.expires = FIRST_TIME
        oak.publish({})
        yield Failure(server.url, key=oak.public_key)


@contextlib.contextmanager
def out_of_memory(_):
    with served() as server:
        entry = b'{"path": "%s", "size": 1},\n' % (b"n" * 1000)
        server.serve("/lib/filelist.json", b"[" + entry * 400000 + b"]")

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))

        yield Failure(server.url, limit=limit)


PAGE = b"<!DOCTYPE html><title>Log in</title>\n"
EVERYTHING = ("/lib/id.txt", "/lib/filelist.json", "/lib/oak.tx")

FAILURES = [
    ("The server's name is unknown", unknown_name),
    ("Nothing listens on the port", refused),
    ("Connecting takes too long", no_connection_in_time),
    ("A certificate from an unknown authority", by_certificate("localhost", trusts=False)),
    ("A certificate that has expired", by_certificate("old")),
    ("A certificate for a different name", by_certificate("other")),
    ("An https address of an http server", https_to_http),
    ("An http address of an https server", http_to_https),
    ("The library has moved (301)", by_status(301)),
    ("The server requires credentials (401)", by_status(401)),
    ("The server denies access (403)", by_status(403)),
    ("The stamp is missing (404)", by_status(404)),
    ("The list is missing (404)", by_status(404, "/lib/filelist.json")),
    ("A file is missing (404)", by_status(404, "/lib/oak.tx")),
    ("The server has a problem (500)", by_status(500)),
    ("A network's log-in page instead of the library", by_content(*EVERYTHING, content=PAGE)),
    ("The connection breaks", cut),
    ("The server stops responding", stalled),
    ("A list that is cut short", by_content("/lib/filelist.json", content=b'[{"path": \n')),
    ("A file whose content is not the listed one", by_content("/lib/oak.tx", content=b"ash")),
    ("The disk is full", disk_full),
    ("The disk is read-only", read_only),
    ("No permission to write to the folder", not_permitted),
    ("The folder's name is too long", path_too_long),
    ("A file where the folder should be", in_the_way(
        lambda copy: (copy.rmdir(), copy.write_text("in the way")))),
    ("A folder where a file should be", in_the_way(
        lambda copy: (copy / "oak.tx" / "of the user").mkdir(parents=True))),
    ("A link where a file should be", in_the_way(lambda copy: (copy / "oak.tx").symlink_to("/etc"))),
    ("The proxy cannot be reached", no_proxy_there),
    ("The proxy refuses the connection", by_proxy(403)),
    ("The proxy requires a password", by_proxy(407)),
    ("A proxy that is not an HTTP proxy", wrong_proxy),
    ("The module is missing", no_module),
    ("The module has a different version", wrong_module),
    ("Another run is using the folder", second_run),
    ("Cancelled", cancelled),
    ("A library that is not signed", not_authentic),
    ("A release that has expired", expired),
    ("Out of memory", out_of_memory),
]


# The table.


def plain(told, failure, folder):
    """Without what differs from run to run."""
    text = "\n".join(told)
    text = text.replace(folder, "FOLDER").replace(str(BIN), "PROGRAMS")
    text = re.sub(r"127\.0\.0\.1:\d+", "HOST", text)
    text = re.sub("n{64}", "unknown", text)
    text = re.sub(r"\d+ bytes are needed, \d+", "N bytes are needed, N", text)
    return text.split("\n")


def row_of(name, provoke, folder):
    told = {}
    for host, play in HOSTS.items():
        own = folder / re.sub(r"\W", "_", f"{name} {host}")
        own.mkdir()
        for certificate in folder.glob("*.*"):
            if certificate.is_file():
                shutil.copy(certificate, own)
        with provoke(own) as failure:
            copy = str(failure.folder or own / "copy")
            told[host] = plain(play(failure, copy), failure, copy)
    first = told["C++"]
    for host, words in told.items():
        assert words == first, f"{name}: C++ reports\n  {first}, {host}\n  {words}"
    kind, about, sentence, hint = (cell.replace("|", "\\|") for cell in first)
    assert about and sentence.endswith(".") and "secret" not in " ".join(first), first
    return f"| {name} | {kind} | {sentence} | {hint} |\n"


def rows_in(document):
    table = document[document.index(BEGIN) + len(BEGIN) : document.index(END)]
    return {line.split(" | ")[0][2:]: line + "\n" for line in table.splitlines()[2:]}


def check_missing_networking_library(folder):
    """The system does not start programs that lack it, and names it; Python can say more."""
    name = "libkrell_networking.so.0"
    if name in subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout:
        print(f"Not tried: without {name}, which is installed")
        return
    place = folder / "installed in part"
    place.mkdir()
    hosts = ("failures_cpp_host", "failures_c_host", "mtlsync")
    for file in (*hosts, "libmtlhost.so", "libmtlhost.so.0"):
        shutil.copy(BIN / file, place)
    failure = Failure(
        "http://materials.example/lib", environment={"MTLLIB_LIBRARY": str(place / "libmtlhost.so")}
    )
    for host in hosts:
        output, errors = run([str(place / host), failure.address, str(folder / "copy")], failure)
        assert output == "" and name in errors, f"{host}: {output!r} {errors!r}"
    kind, about, sentence, hint = in_python(failure, str(folder / "copy"))
    assert kind == "module" and about == failure.environment["MTLLIB_LIBRARY"], (kind, about)
    assert name in sentence and hint, (sentence, hint)


def main():
    document = DOCUMENT.read_text()
    written = rows_in(document)
    table = "| Failure | Kind | Sentence | Hint |\n|---|---|---|---|\n"
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        make_certificate(folder, "authority", "", "2", issuer=None)
        make_certificate(folder, "localhost", "DNS:localhost,IP:127.0.0.1", "2")
        make_certificate(folder, "old", "DNS:localhost,IP:127.0.0.1", "-1")
        make_certificate(folder, "other", "DNS:other.example", "2")
        problems = []
        for failure, provoke in FAILURES:
            try:
                table += row_of(failure, provoke, folder)
            except NotHere:
                print(f"Not tried: {failure}")
                table += written.get(failure, "")
            except AssertionError as problem:
                problems.append(str(problem))
        try:
            check_missing_networking_library(folder)
        except AssertionError as problem:
            problems.append(str(problem))
    if problems:
        sys.exit("\n".join(problems))
    begin, end = document.index(BEGIN) + len(BEGIN), document.index(END)
    expected = document[:begin] + table + document[end:]
    if sys.argv[3:4] == ["--write"]:
        DOCUMENT.write_text(expected)
    elif document != expected:
        for line in table.splitlines():
            if line + "\n" not in document:
                print(f"Not in the document: {line}")
        sys.exit("docs/failures.md is not what the failures say. Run: make documents")


main()
