#!/usr/bin/python3
"""Decodes one raw mail with Python's email package, independently of the station's own
encoder, and prints its headers and text body as JSON (ASCII-escaped)."""

import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)

print(json.dumps({
    "from": str(message["From"] or ""),
    "to": str(message["To"] or ""),
    "subject": str(message["Subject"] or ""),
    "date": str(message["Date"] or ""),
    "messageId": str(message["Message-ID"] or ""),
    "contentType": message.get_content_type(),
    "charset": message.get_content_charset() or "",
    "transferEncoding": str(message["Content-Transfer-Encoding"] or ""),
    "priority": str(message["X-Priority"] or ""),
    "cc": str(message["Cc"] or ""),
    "bcc": str(message["Bcc"] or ""),
    "receipt": str(message["Disposition-Notification-To"] or ""),
    "body": message.get_content(),
    "defects": [type(d).__name__ for d in message.defects],
}))
