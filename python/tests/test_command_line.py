"""python -m mtllib"""

from __future__ import annotations

import os
import pathlib
import re
import signal
import subprocess
import sys
import time

import pytest

import child
import mtllib
from scripted_server import ScriptedServer
from signed_library import FIRST_TIME, SignedLibrary


_MODULE = str(pathlib.Path(os.environ["MTLLIB_LIBRARY"]).with_name("libmtllib.so"))


def _run(*arguments: str) -> "subprocess.CompletedProcess[str]":
    return child.run("-m", "mtllib", *arguments)


def test_it_synchronises_and_tells_in_plain_lines(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"a.mat": b"oak"})
    process = _run("--no-proxy", server.url, str(copy))
    assert (copy / "a.mat").read_bytes() == b"oak"
    assert process.returncode == 0
    assert process.stdout == "Updated: 1 file.\n"
    assert process.stderr == (
        "Accessing stamp\n"
        "Getting file list\n"
        "Comparing files\n"
        "Downloading files\n"
        "Downloading files: 100 %\n"
        "Replacing files\n"
    )


def test_a_copy_that_is_up_to_date_stays(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.publish({"a.mat": b"oak"})
    _run("--no-proxy", server.url, str(copy))
    process = _run("--no-proxy", server.url, str(copy))
    assert (process.returncode, process.stdout) == (0, "Up to date.\n")


def test_a_check_tells_by_its_exit_status(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.publish({})
    process = _run("--no-proxy", "--check", server.url, str(copy))
    assert (process.returncode, process.stdout) == (100, "An update is available.\n")
    _run("--no-proxy", server.url, str(copy))
    process = _run("--no-proxy", "--check", server.url, str(copy))
    assert (process.returncode, process.stdout) == (0, "Up to date.\n")


def test_a_dry_run_tells_what_an_update_would_do_and_does_nothing(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"a": b"oak", "b": b"ash"})
    _run("--no-proxy", server.url, str(copy))
    server.publish({"a": b"birch", "d": b"ash\n"}, stamp=b"two\n")
    process = _run("-q", "--no-proxy", "--dry-run", server.url, str(copy))
    assert process.returncode == 0
    assert process.stdout == (
        "fetch   a (5 bytes)\n"
        "fetch   d (4 bytes)\n"
        "leave   b: the library no longer has it (3 bytes)\n"
        "To fetch: 2 files, 9 bytes.\n"
        "To replace: 1 file, 3 bytes.\n"
        "No longer of the library: 1 file, 3 bytes.\n"
    )
    assert (copy / "a").read_bytes() == b"oak"
    assert not (copy / "d").exists()


def test_verify_tells_each_difference_without_the_library_and_repair_makes_it_good(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"a": b"oak", "b": b"ash", "c": b"elm"})
    _run("--no-proxy", server.url, str(copy))
    process = _run("-q", "--verify", str(copy))
    assert (process.returncode, process.stdout) == (0, "")
    process = _run("--verify", str(copy))
    assert (process.returncode, process.stdout) == (0, "As listed: 3 files.\n")
    (copy / "a").write_bytes(b"OAK")
    (copy / "b").write_bytes(b"as")
    (copy / "c").unlink()
    (copy / "\x1b").touch()
    process = _run("--quiet", "--verify", str(copy))
    assert process.returncode == 7
    assert process.stdout == (
        "a: has another content than in the library\n"
        "b: has another size than in the library\n"
        "c: is missing\n"
        "\\x1b: is not of the library\n"
    )
    process = _run("--no-proxy", "--repair", server.url, str(copy))
    assert (process.returncode, process.stdout) == (0, "Updated: 3 files.\n")
    assert (copy / "c").read_bytes() == b"elm"
    assert _run("-q", "--no-proxy", "--repair", server.url, str(copy)).returncode == 0


def test_quiet_prints_nothing(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.publish({"a.mat": b"oak"})
    process = _run("-q", "--no-proxy", server.url, str(copy))
    assert (process.returncode, process.stdout, process.stderr) == (0, "", "")


def test_a_failure_is_told_with_its_cause(server: ScriptedServer, copy: pathlib.Path) -> None:
    process = _run("--quiet", "--no-proxy", "--module", _MODULE, server.url, str(copy))
    assert (process.returncode, process.stdout) == (1, "")
    assert process.stderr == (
        f"mtllib: error: Could not fetch {server.url}/id.txt: the server answered with HTTP status "
        "404: there is no such file.\n"
        "Check the address: a library has the files id.txt and filelist.json there.\n"
    )


def test_what_can_be_done_about_a_failure_is_told_by_the_exit_status(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    def status(*arguments: str) -> int:
        return _run("--quiet", "--no-proxy", *arguments, server.url, str(copy)).returncode

    assert status() == 3, "the server has nothing"
    server.publish({"../a.mat": b""})
    assert status() == 5, "not what a publisher would publish"
    assert status("--sub-path", "..") == 2, "not in the library"
    assert not copy.exists(), "nothing was put in it"
    copy.write_text("in the way")
    server.publish({"a.mat": b"oak"})
    assert status() == 4, "there is no folder"


def test_only_what_a_key_has_signed_is_taken(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    oak = SignedLibrary(server)
    key = ("--key", SignedLibrary(server).public_key, "--key", oak.public_key)

    def run(*arguments: str) -> "subprocess.CompletedProcess[str]":
        return _run("-q", "--no-proxy", *arguments, server.url, str(copy))

    oak.publish({"a.mat": b"oak"})
    assert run(*key, "--name", "elm").returncode == 5
    assert run(*key, "--name", "oak").returncode == 0
    oak.expires = FIRST_TIME
    oak.publish({"a.mat": b"ash"})
    process = run(*key)
    assert process.returncode == 5
    assert process.stderr.startswith(
        f"mtllib: error: The file {server.url}/id.txt is not trusted: it expired at 2023-11-14T22:13:20Z: "
    )
    assert run(*key, "--allow-expired").returncode == 0
    assert run().returncode == 2, "the copy was updated with keys"
    assert run("--forget-keys").returncode == 0
    assert run().returncode == 0
    assert run("--key", "RWQ").returncode == 2
    for wrong in (
        ("--name", "oak"),
        ("--allow-expired",),
        ("--module", _MODULE, *key),
        ("--key", ""),
    ):
        assert run(*wrong).returncode == 2


def test_withdrawn_files_are_removed_when_asked_for(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"a.mat": b"oak", "b.mat": b"ash", "c.mat": b"elm"})
    _run("--no-proxy", server.url, str(copy))
    server.publish({"a.mat": b"oak", "b.mat": b"ash"}, stamp=b"v2\n")
    assert _run("--no-proxy", server.url, str(copy)).stdout == "Up to date.\n"
    assert (copy / "c.mat").exists()
    process = _run("--no-proxy", "--prune", server.url, str(copy))
    assert process.stdout == "Updated: 1 file.\n"
    assert not (copy / "c.mat").exists()


def test_a_warning_is_told(server: ScriptedServer, copy: pathlib.Path) -> None:
    oak = SignedLibrary(server)
    oak.expires = FIRST_TIME
    oak.publish({})
    key = ("--key", oak.public_key, "--allow-expired")
    process = _run("--check", "--no-proxy", *key, server.url, str(copy))
    assert process.returncode == 100
    assert process.stderr.startswith(
        f"mtllib: warning: {server.url}/id.txt: it expired at "
    )


def test_a_proxy_that_cannot_be_used_is_told(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    for way in ((), ("--module", _MODULE)):
        proxy = ("--proxy", "socks5://user:secret@127.0.0.1:1")
        process = _run("--check", *proxy, *way, server.url, str(copy))
        assert process.returncode == 2
        assert process.stderr == (
            'mtllib: error: The proxy "socks5://127.0.0.1:1" cannot be used: the proxy\'s address is '
            "not of the form HOST:PORT.\n"
            "Only HTTP proxies are supported. Set the address of one, HOST:PORT, or use no proxy.\n"
        )
    assert server.requests == []


def test_a_path_of_a_server_leaves_the_terminal_alone(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"../\x1b[2J\u202e": b""})
    process = _run("-q", "--no-proxy", server.url, str(copy))
    assert process.returncode == 5
    assert process.stderr.startswith(
        f"mtllib: error: The file {server.url}/filelist.json cannot be used: a path leaves "
        'the target directory: "../\\x1B[2J\\xE2\\x80\\xAE".\n'
    )


def test_a_warning_leaves_the_terminal_alone(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    names = ["a\x1b[2J\u202e", "b\x1b[2J\u202e"]
    server.publish({name: b"1" for name in names})
    for name in names:
        server.serve(f"/lib/{name[0]}%1B%5B2J%E2%80%AE", b"1")
        (copy / name).mkdir(parents=True)
    process = _run("--no-proxy", server.url, str(copy))
    assert "mtllib: warning: Skipped " in process.stderr
    assert "\\x1b[2J\\u202e" in process.stderr
    assert "\x1b" not in process.stderr
    assert "\u202e" not in process.stderr


def test_a_proxy_is_asked(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.serve("http://materials.example:80/lib/id.txt", b"v1\n")
    url = "http://materials.example/lib"
    assert _run("--check", "--proxy", server.address, url, str(copy)).returncode == 100


def test_a_request_is_sent_again_as_often_as_retries_say(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.serve("/lib/id.txt", b"", status=503)
    for retries, requests in (("0", 1), ("1", 2)):
        server.forget_requests()
        process = _run("-q", "--no-proxy", "--retries", retries, server.url, str(copy))
        assert process.returncode == 3
        assert server.requests == ["/lib/id.txt"] * requests


def test_servers_are_told_the_name_of_the_program(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({})
    process = _run("--check", "--no-proxy", "--user-agent", "me/1", server.url, str(copy))
    assert process.returncode == 100
    assert server.user_agents == ["me/1"]


def test_no_more_is_received_a_second_than_the_rate(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({"a.mat": bytes(400_000)})
    begin = time.monotonic()
    process = _run("-q", "--no-proxy", "--limit-rate", "200k", server.url, str(copy))
    assert process.returncode == 0
    assert time.monotonic() - begin > 1


@pytest.mark.parametrize(
    "limit, reason",
    [
        ("--stall-timeout", "the server stopped responding"),
        ("--max-time", "The time limit is over"),
    ],
)
def test_a_server_that_stands_still_is_left_in_time(
    server: ScriptedServer, copy: pathlib.Path, limit: str, reason: str
) -> None:
    server.hold("/lib/id.txt")
    process = _run("-q", "--no-proxy", "--retries", "0", limit, "1s", server.url, str(copy))
    assert process.returncode in (1, 3)
    assert reason in process.stderr


def test_zero_is_no_limit_of_ones_own(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.publish({})
    limits = ("--limit-rate", "--connect-timeout", "--stall-timeout", "--max-time")
    options = [text for limit in limits for text in (limit, "0")]
    assert _run("-q", "--no-proxy", *options, server.url, str(copy)).returncode == 0


@pytest.mark.parametrize(
    "arguments, problem",
    [
        ([], "the following arguments are required: DIR"),
        (["copy"], "the following arguments are required: URL"),
        (["--repair", "copy"], "the following arguments are required: URL"),
        (["--check", "--verify", "copy"], "not allowed with argument"),
        (["--module", "m", "--dry-run", "http://a", "copy"], "--module and --dry-run exclude"),
        (["http://a", "copy", "--key", "RWQ"], "is neither a public key nor a file"),
        (["", "copy"], "argument URL: must not be empty"),
        (["http://a", "copy", "--proxy", ""], "argument --proxy: must not be empty"),
        (["http://a", "copy", "--proxy", "b:1", "--no-proxy"], "not allowed with argument"),
        (["http://a", "copy", "--proxy-user", ":secret"], "--proxy-user: no user name"),
        (["http://a", "copy", "--user-agent", ""], "argument --user-agent: must not be empty"),
        (
            ["http://a", "copy", "--limit-rate", "1x"],
            "argument --limit-rate: not a number of bytes, perhaps with k, M or G: 1x",
        ),
        (
            ["http://a", "copy", "--connect-timeout", "-1"],
            "argument --connect-timeout: not a number of seconds, perhaps with m or h: -1",
        ),
        (["http://a", "copy", "--stall-timeout", "1d"], "argument --stall-timeout: not a number"),
        (["http://a", "copy", "--max-time", ""], "argument --max-time: not a number"),
        (["http://a", "copy", "--retries", "x"], "argument --retries: "),
        (["http://a", "copy", "--retries", "-1"], "argument --retries: "),
        (["http://a", "copy", "--retries", "101"], "A request can be tried 1 to 101 times"),
        *(
            (["--module", "m", *option, "http://a", "copy"], f"--module and {option[0]} exclude")
            for option in (
                ["--prune"],
                ["--limit-rate", "1k"],
                ["--retries", "0"],
                ["--ca-file", "a.pem"],
                ["--proxy-user", "a:b"],
                ["--field", "a: b"],
                ["--query", "a"],
                ["--user-agent", "me"],
                ["--connect-timeout", "1"],
                ["--stall-timeout", "1"],
                ["--max-time", "1"],
            )
        ),
        (["http://a", "copy", "--unknown"], "unrecognized arguments: --unknown"),
    ],
)
def test_wrong_usage_has_its_own_status(arguments: "list[str]", problem: str) -> None:
    process = _run(*arguments)
    assert process.returncode == 2
    assert problem in process.stderr


def test_it_tells_the_version_of_the_library() -> None:
    process = _run("--version")
    assert (process.returncode, process.stdout) == (0, f"mtllib {mtllib.version()}\n")


def test_a_library_that_is_missing_is_a_failure(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("MTLLIB_LIBRARY", "/no/such/library.so")
    process = _run("http://a", "copy")
    assert process.returncode == 1
    assert process.stderr.startswith(
        "mtllib: error: Could not load the library /no/such/library.so: "
    )


@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM])
def test_an_interrupt_has_its_own_status(
    server: ScriptedServer, copy: pathlib.Path, number: signal.Signals
) -> None:
    server.hold("/lib/id.txt")
    process = child.start("-m", "mtllib", "-q", "--no-proxy", server.url, str(copy))
    server.wait_for("/lib/id.txt")
    process.send_signal(number)
    assert process.communicate(timeout=child.LONGEST_RUN_SECONDS) == ("", "mtllib: interrupted\n")
    assert process.returncode == 130


def test_an_output_that_nobody_reads_is_a_failure(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    server.publish({})
    reader, writer = os.pipe()
    os.close(reader)
    process = child.start("-m", "mtllib", "--no-proxy", server.url, str(copy), stdout=writer)
    os.close(writer)
    _, errors = process.communicate(timeout=child.LONGEST_RUN_SECONDS)
    assert process.returncode == 1
    assert errors.endswith("\nmtllib: error: [Errno 32] Broken pipe\n")


def test_ignored_signals_stay_ignored(server: ScriptedServer, copy: pathlib.Path) -> None:
    server.hold("/lib/id.txt")
    script = "trap '' INT TERM HUP; exec \"$0\" \"$@\""
    arguments = [sys.executable, "-m", "mtllib", "-q", "--no-proxy", server.url, str(copy)]
    process = subprocess.Popen(["sh", "-c", script, *arguments], env=child.environment())
    server.wait_for("/lib/id.txt")
    ignored = re.search(
        r"SigIgn:\s*([0-9a-f]+)", pathlib.Path(f"/proc/{process.pid}/status").read_text()
    )
    process.kill()
    process.wait()
    assert ignored is not None
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        assert int(ignored[1], 16) >> (number - 1) & 1, number


def test_a_terminal_has_a_line_that_is_redrawn_and_removed(
    server: ScriptedServer, copy: pathlib.Path
) -> None:
    pieces = [bytes(100_000)] * 30
    server.publish({"a.mat": b"".join(pieces)})
    server.serve_slowly("/lib/a.mat", pieces, 0.1)
    terminal, end = os.openpty()
    process = child.start("-m", "mtllib", "--no-proxy", server.url, str(copy), stderr=end)
    os.close(end)
    drawn = b""
    deadline = time.monotonic() + child.LONGEST_RUN_SECONDS
    while time.monotonic() < deadline:
        try:
            drawn += os.read(terminal, 4096)
        except OSError:  # The other end is closed.
            break
    os.close(terminal)
    assert process.communicate()[0] == "Updated: 1 file.\n"
    assert re.search(rb"\r\x1b\[KDownloading files: \d+ % \([123] of 3 MB\)\r", drawn)
    assert b"\n" not in drawn
    assert drawn.endswith(b"\r\x1b[K")
