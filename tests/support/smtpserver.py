#!/usr/bin/python3
"""SMTP server for the tests: listens on 127.0.0.1 on a free port, prints "PORT <n>" once ready,
and stores every mail it accepts as mail-NNNN.eml (the raw message) and mail-NNNN.json (envelope
sender, recipients, authentication mechanism) in the folder given. With --user and --password it
offers AUTH LOGIN and PLAIN without TLS and requires a login. A recipient whose address starts
with "refuse" is rejected with 550."""

import argparse
import asyncio
import json
import os

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 Mailbox unavailable: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "mail-%04d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        record = {
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "auth": getattr(session, "zot_mechanism", ""),
        }
        # The JSON file appears last and whole: its presence means the mail is complete.
        with open(base + ".json.tmp", "w") as f:
            json.dump(record, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 OK stored"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword)
                and auth_data.login == user.encode() and auth_data.password == password.encode()):
            session.zot_mechanism = mechanism
            return AuthResult(success=True)
        # handled=False lets the server answer 535; handled=True would leave the client waiting.
        return AuthResult(success=False, handled=False)
    return authenticate


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()
    recorder = Recorder(args.dir)
    with_auth = args.user is not None

    def factory():
        if with_auth:
            return SMTP(recorder, hostname="zot-test", auth_require_tls=False, auth_required=True,
                        authenticator=make_authenticator(args.user, args.password or ""))
        return SMTP(recorder, hostname="zot-test")

    server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
