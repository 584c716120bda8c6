#!/usr/bin/python3
"""Parses a message file with Python's email package (policy.default) and prints what it found.

Output, one item per line: "defects N", then for each part "part TYPE FILENAME SHA256" (FILENAME
"-" when none), then "body" followed by the first text/plain part's text with line ends as "\\n",
then "subject" with the decoded subject and "charset" with the first text/plain part's charset.
"""
import email
import email.policy
import hashlib
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    defects = 0
    parts = []
    body = None
    charset = None
    for part in message.walk():
        defects += len(part.defects)
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append("part %s %s %s" % (part.get_content_type(), part.get_filename() or "-",
                                        hashlib.sha256(payload).hexdigest()))
        if body is None and part.get_content_type() == "text/plain":
            body = part.get_content()
            charset = part.get_content_charset()
    print("defects %d" % defects)
    for line in parts:
        print(line)
    print("body " + (body or "").replace("\r\n", "\n").replace("\n", "\\n"))
    print("subject " + str(message["subject"] or ""))
    print("charset " + (charset or "-"))


if __name__ == "__main__":
    main()
