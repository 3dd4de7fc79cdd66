#!/usr/bin/python3
"""SMTP peer for the mail tests, on Debian's python3-aiosmtpd.

Listens on 127.0.0.1 (a free port), prints "READY <port>" once listening,
and saves each accepted message as <out>/<n>.eml with <n>.json beside it:
the envelope, the login used and what Python's email parser reads back.

Modes: accept (STARTTLS offered), implicit (TLS from the first byte),
nostarttls (no STARTTLS offered), silent (accepts connections and never
answers), slow (every reply after --delay seconds), drop (closes the link
right after its reply to the end of DATA), hangup (closes the link right
after its first reply to EHLO).

--hold TEXT: the first message whose Subject contains TEXT is held after the end of
its DATA, before any reply: the peer writes the subject to <out>/held and
waits until the client's link closes (the message is then dropped, never
saved) or <out>/release appears (it is then accepted).
"""
import argparse
import asyncio
import hashlib
import json
import os
import ssl
import sys
from email import message_from_bytes, policy

from aiosmtpd.smtp import SMTP, AuthResult


def facts(raw, envelope, login):
    parsed = message_from_bytes(raw, policy=policy.default)
    plain = message_from_bytes(raw, policy=policy.compat32)

    def address(name):
        header = parsed[name]
        if header is None:
            return None
        a = header.addresses[0]
        return {"name": a.display_name, "address": a.addr_spec}

    body = parsed.get_body(preferencelist=("html", "plain"))
    attachments = []
    for part in parsed.iter_attachments():
        content = part.get_payload(decode=True) or b""
        attachments.append({"filename": part.get_filename(), "size": len(content),
                            "sha256": hashlib.sha256(content).hexdigest()})
    return {
        "mail_from": envelope.mail_from,
        "rcpt_tos": list(envelope.rcpt_tos),
        "login": login[0],
        "password": login[1],
        "header_names": [k for k in plain.keys()],
        "raw_subject": plain["Subject"],
        "subject": str(parsed["Subject"]),
        "from": address("From"),
        "to": address("To"),
        "reply_to": address("Reply-To"),
        "date": parsed["Date"] is not None,
        "message_id": parsed["Message-ID"] is not None,
        "body_type": body.get_content_type() if body is not None else None,
        "body_charset": body.get_content_charset() if body is not None else None,
        "body": body.get_content() if body is not None else None,
        "attachments": attachments,
    }


class Peer(SMTP):
    delay = 0.0
    drop_after_data = False
    hangup_after_ehlo = False

    async def smtp_EHLO(self, hostname):
        self._in_ehlo = True
        try:
            await super().smtp_EHLO(hostname)
        finally:
            self._in_ehlo = False

    async def push(self, status):
        # One delay per reply: the lines of a multi-line reply follow at once.
        if self.delay and not getattr(self, "_in_reply", False):
            await asyncio.sleep(self.delay)
        self._in_reply = status[3:4] == "-"
        await super().push(status)
        if self.hangup_after_ehlo and status.startswith("250 ") and getattr(self, "_in_ehlo", False):
            self.transport.close()
        if getattr(self, "_drop_now", False) and status.startswith("250"):
            self._drop_now = False
            self.transport.close()


class Handler:
    def __init__(self, out, refuse, hold=""):
        self.out = out
        self.refuse = refuse
        self.hold = hold
        self.count = 0

    async def held(self, server, raw):
        """True when the message is to be dropped: its link closed while held."""
        subject = str(message_from_bytes(raw, policy=policy.default)["Subject"] or "")
        if not self.hold or self.hold not in subject:
            return False
        self.hold = ""  # the first such message only
        with open(os.path.join(self.out, "held.tmp"), "w", encoding="utf-8") as f:
            f.write(subject)
        os.rename(os.path.join(self.out, "held.tmp"), os.path.join(self.out, "held"))
        release = os.path.join(self.out, "release")
        for _ in range(1200):
            if os.path.exists(release) or server.transport is None or server.transport.is_closing():
                break
            await asyncio.sleep(0.05)
        return server.transport is None or server.transport.is_closing()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and self.refuse in address:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        if await self.held(server, raw):
            return "421 4.3.0 link closed before the message was accepted"
        self.count += 1
        base = os.path.join(self.out, "%04d-%d" % (self.count, os.getpid()))
        login = getattr(session, "zelmo_login", (None, None))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(raw)
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(facts(raw, envelope, login), f, ensure_ascii=False)
        os.rename(base + ".eml.tmp", base + ".eml")
        os.rename(base + ".json.tmp", base + ".json")
        if server.drop_after_data:
            server._drop_now = True
        return "250 2.0.0 Ok: queued"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", default="accept")
    ap.add_argument("--out", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user", default="mailer")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--refuse", default="")
    ap.add_argument("--delay", type=float, default=1.5)
    ap.add_argument("--hold", default="")
    args = ap.parse_args()

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args.out, args.refuse, args.hold)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        session.zelmo_login = (auth_data.login.decode(), auth_data.password.decode())
        return AuthResult(success=ok, handled=False)

    def factory():
        implicit = args.mode == "implicit"
        peer = Peer(handler, hostname="peer.test", decode_data=False,
                    tls_context=None if implicit or args.mode == "nostarttls" else context,
                    require_starttls=args.mode not in ("implicit", "nostarttls"),
                    authenticator=authenticator, auth_require_tls=not implicit and args.mode != "nostarttls",
                    auth_exclude_mechanism=["LOGIN"])
        peer.delay = args.delay if args.mode == "slow" else 0.0
        peer.drop_after_data = args.mode == "drop"
        peer.hangup_after_ehlo = args.mode == "hangup"
        return peer

    async def silent(reader, writer):
        await reader.read()  # never answers; ends when the client goes

    async def serve():
        loop = asyncio.get_running_loop()
        if args.mode == "silent":
            server = await asyncio.start_server(silent, "127.0.0.1", 0)
        else:
            server = await loop.create_server(factory, "127.0.0.1", 0,
                                              ssl=context if args.mode == "implicit" else None)
        print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
