"""Runs that fail."""

from __future__ import annotations

import pathlib
import re

import pytest

import mtllib
from conftest import Opener
from mtllib import ErrorEntry, Failure
from scripted_server import ScriptedServer, refusing_address


def test_a_failure_has_its_chain(
    server: ScriptedServer, library: mtllib.Library, way: str
) -> None:
    with pytest.raises(mtllib.SyncError) as caught:
        library.sync()
    if way == "engine":
        message = f"{server.url}/id.txt: the server answered with HTTP status 404"
        assert caught.value.chain == [ErrorEntry("mtlhost", -1, message, http_status=404)]
        return
    assert caught.value.chain == [
        ErrorEntry(
            "DownloaderImpl::readRemoteIdFile", -1, "Could not download remote stamp file"
        ),
        ErrorEntry("HttpDldDone::expectStatus", -1, "Unexpected HTTP status (404)"),
    ]


def test_a_failure_explains_itself_to_users(
    server: ScriptedServer, library: mtllib.Library
) -> None:
    with pytest.raises(mtllib.AnswerError) as caught:
        library.sync()
    assert caught.value.kind == mtllib.ErrorKind.ANSWER
    assert caught.value.about == f"{server.url}/id.txt"
    assert str(caught.value) == (
        f"Could not fetch {server.url}/id.txt: the server answered with HTTP status 404: there is "
        "no such file."
    )
    assert caught.value.hint == (
        "Check the address: a library has the files id.txt and filelist.json there."
    )


def test_there_is_an_exception_for_each_kind(
    server: ScriptedServer, open_library: Opener, copy: pathlib.Path
) -> None:
    options = mtllib.UpdateOptions(tries=1)
    with refusing_address() as (host, port):
        with pytest.raises(mtllib.ConnectionFailedError):
            open_library(f"http://{host}:{port}", options=options).sync()
        with pytest.raises(mtllib.ProxyError):
            open_library(proxy=f"{host}:{port}", options=options).sync()
    with pytest.raises(mtllib.AddressError):
        open_library("ftp://a.example").sync()
    server.publish({"a.mat": b"oak"})
    server.serve("/lib/filelist.json", b"<html>")
    with pytest.raises(mtllib.ContentError) as caught:
        open_library().sync()
    assert "log-in page" in caught.value.hint
    server.publish({"a.mat": b"oak"})
    (copy / "a.mat").mkdir(parents=True)
    with pytest.raises(mtllib.DiskError) as disk:
        open_library().sync()
    assert disk.value.about == str(copy / "a.mat")


def test_settings_that_cannot_be_used_are_value_errors(open_library: Opener) -> None:
    with pytest.raises(mtllib.SettingsError) as caught:
        open_library(proxy="socks5://user:secret@proxy.lan")
    assert isinstance(caught.value, ValueError)
    assert caught.value.kind == mtllib.ErrorKind.PROXY
    assert "secret" not in str(caught.value) + str(caught.value.chain)
    assert "socks5://proxy.lan" in str(caught.value)


def test_a_failure_says_what_can_be_done_about_it(
    server: ScriptedServer, library: mtllib.Library, way: str
) -> None:
    with pytest.raises(mtllib.SyncError) as caught:
        library.sync()
    is_engine = way == "engine"
    assert caught.value.failure == (Failure.NETWORK if is_engine else Failure.OTHER)
    server.publish({"a.mat": b"oak"})
    server.serve("/lib/a.mat", b"ash")
    if is_engine:
        with pytest.raises(mtllib.SyncError) as caught:
            library.sync()
        assert caught.value.failure == Failure.CONTENT


def test_a_newer_library_may_have_other_kinds_of_failures() -> None:
    assert Failure(77) == Failure.OTHER


def test_a_failure_has_what_was_done_before(
    server: ScriptedServer, library: mtllib.Library
) -> None:
    server.publish({"a.mat": b"oak"})
    server.serve("/lib/a.mat", b"", status=404)
    with pytest.raises(mtllib.SyncError) as caught:
        library.sync()
    assert caught.value.result is not None
    assert caught.value.result.changed_paths == ()
    assert caught.value.result.received_bytes > 0


def test_the_text_of_a_failure_is_printable(
    server: ScriptedServer, library: mtllib.Library, way: str
) -> None:
    server.publish({"../\x1b[2J\n\u202e": b""})
    with pytest.raises(mtllib.SyncError) as caught:
        library.sync()
    path = '"../\\x1b[2J \\u202e"'
    message = {
        "engine": f"{server.url}/filelist.json: a path leaves the target directory: {path}",
        "module": f"Path leaves the target directory: {path}",
    }[way]
    assert '"../\\x1B[2J \\xE2\\x80\\xAE"' in str(caught.value)
    assert str(caught.value.chain[-1]) == message
    assert caught.value.chain[-1].message.endswith('"../\x1b[2J\n\u202e"'), "as it is"


def test_a_failed_check_raises_the_same(library: mtllib.Library) -> None:
    with pytest.raises(mtllib.SyncError, match="404"):
        library.check()


def test_a_server_that_refuses_is_a_failure(open_library: Opener) -> None:
    options = mtllib.UpdateOptions(tries=1)
    with refusing_address() as (host, port), pytest.raises(mtllib.SyncError) as caught:
        open_library(f"http://{host}:{port}", options=options).check()
    assert _connection_reason(caught.value) == 2


def _connection_reason(error: mtllib.SyncError) -> int:
    """As the engine has it in a field, and the module in its message."""
    told = re.search(r"Connection error: reason=(\d+) ", error.chain[-1].message)
    return int(told[1]) if told else error.chain[-1].connection_reason


def test_a_body_that_is_cut_is_a_failure_and_leaves_no_stamp(
    server: ScriptedServer, open_library: Opener, copy: pathlib.Path
) -> None:
    server.publish({"a.mat": b"oak"})
    server.cut("/lib/a.mat", b"oa")
    with pytest.raises(mtllib.SyncError) as caught:
        open_library(options=mtllib.UpdateOptions(tries=1)).sync()
    assert _connection_reason(caught.value) == 7
    assert not (copy / "id.txt").exists()


def test_a_failure_without_a_chain_of_the_module_is_told_too(
    server: ScriptedServer, library: mtllib.Library
) -> None:
    server.publish({})
    server.serve("/lib/filelist.json", b"")
    reason = "Incorrect size of json file list|the list is empty"
    with pytest.raises(mtllib.SyncError, match=reason):
        library.sync()


def test_a_library_works_after_a_failure(
    server: ScriptedServer, library: mtllib.Library
) -> None:
    with pytest.raises(mtllib.SyncError):
        library.sync()
    server.publish({"a.mat": b"oak"})
    assert library.sync().updated


def test_all_exceptions_are_errors_of_the_package() -> None:
    for kind in (mtllib.SyncError, mtllib.UntrustedError, mtllib.Cancelled, mtllib.LoadError):
        assert issubclass(kind, mtllib.Error)
