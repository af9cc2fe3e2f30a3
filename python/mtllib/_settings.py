"""The settings of a `Library`, in the terms of Python."""

from __future__ import annotations

import enum
import os
from dataclasses import dataclass, field
from typing import Mapping, Optional, Tuple, Union


class SystemProxy(enum.Enum):
    """The type of `SYSTEM_PROXY`."""

    SYSTEM_PROXY = "system"


SYSTEM_PROXY = SystemProxy.SYSTEM_PROXY
"""The proxy of the user's system settings, on Linux of the environment."""

Proxy = Union[SystemProxy, str, None]
Path = Union[str, "os.PathLike[str]"]
Module = Union[Path, bool, None]


@dataclass(frozen=True)
class UpdateOptions:
    """How the engine brings a copy up to date. Of all this the module knows only `wait`,
    `largest_file` and `largest_total`; it refuses `bytes_per_second` and `max_seconds`."""

    full: bool = False
    """Fetch all that the list selects, whatever the copy has."""
    prune: bool = False
    """Remove the files that the library has withdrawn."""
    prune_most: bool = False
    """The same, also when they are more than half of the copy."""
    wait: bool = False
    """Wait for another run on the copy, instead of failing at once."""
    tries: Optional[int] = None
    """Of a request that may succeed later, the first one included: 1 to 101; 5 unless given."""
    bytes_per_second: Optional[int] = None
    """Received at most."""
    largest_file: Optional[int] = None
    """In bytes: a larger one is a failure."""
    largest_total: Optional[int] = None
    """In bytes: to receive more, in all, is a failure."""
    max_seconds: Optional[int] = None
    """A run that takes longer fails."""


@dataclass(frozen=True)
class NetworkOptions:
    """How the engine sends requests. The module knows none of this, and refuses it."""

    ca_file: Path = ""
    """A file (PEM) with the certificates of the authorities that are trusted, in place of those of
    the system."""
    proxy_user: str = ""
    """Shown to the proxy, whichever it is, as Basic. Empty for what the proxy's address has:
    "http://USER:PASSWORD@HOST:PORT"."""
    proxy_password: str = field(default="", repr=False)
    """Appears in no message."""
    fields: Mapping[str, str] = field(default_factory=dict, repr=False)
    """Sent with every request, such as {"Authorization": "Bearer ..."}, to the library's own server
    and over https alone: with an address of http they are a failure. Values appear in no message."""
    query: str = field(default="", repr=False)
    """Stands behind the "?" of the URL of every request, as signed URLs have it. Appears in no
    message."""
    user_agent: str = ""
    """Empty for "mtllib/VERSION"."""
    connect_seconds: Optional[int] = None
    """For connecting, at most; 30 unless given."""
    stall_seconds: Optional[int] = None
    """Without a byte, at most; 60 unless given."""


@dataclass(frozen=True)
class Trust:
    """Who has to have signed a library."""

    keys: Tuple[Path, ...] = ()
    name: str = ""
    allow_expired: bool = False
    forget_keys: bool = False


@dataclass(frozen=True)
class Settings:
    """The arguments of `Library`."""

    url: str
    directory: Path
    sub_path: str = ""
    proxy: Proxy = SYSTEM_PROXY
    module: Module = None
    options: UpdateOptions = UpdateOptions()
    trust: Trust = Trust()
    mirrors: Tuple[str, ...] = ()
    network: NetworkOptions = NetworkOptions()
