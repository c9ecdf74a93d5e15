#!/usr/bin/python3
"""SMTP server for the tests: listens on 127.0.0.1 on a free port, prints "PORT <n>" once ready,
and stores every mail it accepts as mail-NNNN.eml (the raw message) and mail-NNNN.json (envelope
sender, recipients, authentication mechanism, TLS version or "") in the folder given. What it
sees of note (logins, mails, faults) is also written line by line to server.log in that folder.

--user/--password: requires a login (AUTH LOGIN or PLAIN) with that password.
--tls starttls: offers STARTTLS and refuses everything but EHLO/HELO/NOOP/QUIT before it; logins
    only after it. --tls implicit: TLS from the first byte. Both need --cert and --key (PEM).
    Without --tls the server neither offers nor knows STARTTLS, and takes logins in plain text.
--fault silent: accepts connections and never says a word.
--fault close-in-data: greets and accepts the envelope, then hangs up once mail data arrives.
--fault busy: refuses every sender with a temporary 451 reply.
A recipient whose address starts with "refuse" is rejected with 550."""

import argparse
import asyncio
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class ServerLog:
    def __init__(self, folder):
        self.path = os.path.join(folder, "server.log")

    def write(self, text):
        with open(self.path, "a") as f:
            f.write(text + "\n")


def tls_version(server):
    ssl_object = server.transport.get_extra_info("ssl_object") if server.transport else None
    return ssl_object.version() if ssl_object else ""


class Recorder:
    def __init__(self, folder, log, busy):
        self.folder = folder
        self.log = log
        self.busy = busy
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.busy:
            self.log.write("MAIL FROM:<%s> refused with 451" % address)
            return "451 4.3.2 System busy, try again later"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 Mailbox unavailable: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = "mail-%04d" % self.count
        base = os.path.join(self.folder, name)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        record = {
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "auth": getattr(session, "zot_mechanism", ""),
            "tls": tls_version(server),
        }
        self.log.write("%s stored: from <%s> to %s, login %s, %s" % (
            name, record["from"], ", ".join("<%s>" % r for r in record["rcpt"]),
            record["auth"] or "none", record["tls"] or "plain text"))
        # The JSON file appears last and whole: its presence means the mail is complete.
        with open(base + ".json.tmp", "w") as f:
            json.dump(record, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 OK stored"


def make_authenticator(user, password, log):
    def authenticate(server, session, envelope, mechanism, auth_data):
        over = tls_version(server) or "plain text"
        if (isinstance(auth_data, LoginPassword)
                and auth_data.login == user.encode() and auth_data.password == password.encode()):
            session.zot_mechanism = mechanism
            log.write("AUTH %s accepted for %s over %s" % (mechanism, user, over))
            return AuthResult(success=True)
        log.write("AUTH %s refused over %s" % (mechanism, over))
        # handled=False lets the server answer 535; handled=True would leave the client waiting.
        return AuthResult(success=False, handled=False)
    return authenticate


class Silent(asyncio.Protocol):
    def __init__(self, log):
        self.log = log

    def connection_made(self, transport):
        self.log.write("connection accepted, never answered")


class ClosesInData(asyncio.Protocol):
    """Just enough SMTP to reach the mail data, then the line drops."""

    def __init__(self, log):
        self.log = log
        self.buffer = b""
        self.in_data = False

    def connection_made(self, transport):
        self.transport = transport
        transport.write(b"220 zot-test ESMTP\r\n")

    def data_received(self, data):
        if self.in_data:
            self.log.write("connection closed during DATA")
            self.transport.close()
            return
        self.buffer += data
        while b"\r\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            verb = line[:4].upper()
            if verb == b"DATA":
                self.in_data = True
                self.transport.write(b"354 End data with <CR><LF>.<CR><LF>\r\n")
                if self.buffer:
                    self.data_received(b"")
                return
            if verb == b"QUIT":
                self.transport.write(b"221 Bye\r\n")
                self.transport.close()
                return
            self.transport.write(b"250 OK\r\n")


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--fault", choices=["none", "silent", "close-in-data", "busy"], default="none")
    args = parser.parse_args()
    log = ServerLog(args.dir)
    recorder = Recorder(args.dir, log, args.fault == "busy")
    with_auth = args.user is not None

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def factory():
        options = {"hostname": "zot-test"}
        if args.tls == "starttls":
            # Logins only once the line is encrypted.
            options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
        elif with_auth:
            # In plain text mode logins are taken as they come; with implicit TLS the line is
            # encrypted from the start.
            options.update(auth_require_tls=False)
        if with_auth:
            options.update(auth_required=True,
                           authenticator=make_authenticator(args.user, args.password or "", log))
        return SMTP(recorder, **options)

    loop = asyncio.get_running_loop()
    if args.fault == "silent":
        server = await loop.create_server(lambda: Silent(log), "127.0.0.1", 0)
    elif args.fault == "close-in-data":
        server = await loop.create_server(lambda: ClosesInData(log), "127.0.0.1", 0)
    else:
        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=context if args.tls == "implicit" else None)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
