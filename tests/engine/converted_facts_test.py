#!/usr/bin/env python3
"""The converted files (.vcf, .vcs) that tarnwick-extract makes from the real samples, line by line
against the facts in MANIFEST.json: every line the facts give, in the writer's order, and no other."""
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import corpuslocation

EXTRACT = os.environ["TARNWICK_EXTRACT"]
CORPUS = corpuslocation.exit_unless_present()


def latin1(text):
    return text.encode("latin-1")


def escaped(raw):
    """RFC 5545 text escaping as the writers do it: line feed as \\n, carriage return dropped."""
    out = bytearray()
    for byte in raw:
        if byte == 0x0A:
            out += b"\\n"
        elif byte == 0x0D:
            continue
        elif byte in b";,\\":
            out += b"\\" + bytes([byte])
        else:
            out.append(byte)
    return bytes(out)


def event_lines(facts):
    """The expected lines of a VEVENT; the DESCRIPTION line as None (checked by its hash)."""
    lines = []
    if facts.get("uid") is not None:
        lines.append(b"UID:" + latin1(facts["uid"].upper()))
    if facts.get("sequence") is not None:
        lines.append(b"SEQUENCE:%d" % facts["sequence"])
    if facts.get("organizer") is not None:
        who = latin1(facts["organizer"])
        lines.append(b'ORGANIZER;CN="' + who + b'":MAILTO:' + who)
    for key, role in (("attendees_required", b"REQ"), ("attendees_optional", b"OPT")):
        for who in map(latin1, facts.get(key) or []):
            lines.append(b"ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=" + role + b'-PARTICIPANT;RSVP=TRUE;CN="' + who
                         + b'":MAILTO:' + who)
    if facts.get("summary_raw") is not None:
        lines.append(b"SUMMARY:" + escaped(latin1(facts["summary_raw"])))
    if facts.get("description_from_rtf"):
        lines.append(None)
    if facts.get("location") is not None:
        lines.append(b"LOCATION: " + latin1(facts["location"]))
    for key, head in (("dtstart", b"DTSTART:"), ("dtend", b"DTEND:"), ("created", b"CREATED:")):
        if facts.get(key) is not None:
            lines.append(head + latin1(facts[key]))
    if facts.get("class") is not None:
        lines.append(b"CLASS:" + latin1(facts["class"]))
    if facts.get("rrule_line") is not None:
        lines.append(latin1(facts["rrule_line"]))
    return lines


def todo_lines(facts):
    lines = []
    if facts.get("uid") is not None:
        lines.append(b"UID:" + latin1(facts["uid"]))
    if facts.get("organizer") is not None:
        lines.append(b"ORGANIZER:" + latin1(facts["organizer"]))
    for who in map(latin1, facts.get("attendees") or []):
        lines.append(b"ATTENDEE;CN=" + who + b";ROLE=REQ-PARTICIPANT:" + who)
    if facts.get("summary_raw") is not None:
        lines.append(b"SUMMARY:" + escaped(latin1(facts["summary_raw"])))
    if facts.get("description_raw") is not None:
        lines.append(b"DESCRIPTION:" + escaped(latin1(facts["description_raw"])))
    for key, head in (("dtstamp", b"DTSTAMP:"), ("due", b"DUE:"), ("last_modified", b"LAST-MODIFIED:")):
        if facts.get(key) is not None:
            lines.append(head + latin1(facts[key]))
    if facts.get("class") is not None:
        lines.append(b"CLASS:" + latin1(facts["class"]))
    return lines


def split_lines(test, data):
    test.assertNotIn(b"\r", data)
    test.assertTrue(data.endswith(b"\n"), "the last line has no line feed")
    return data[:-1].split(b"\n")


class ConvertedFactsTest(unittest.TestCase):
    def convert(self, sample):
        folder = tempfile.mkdtemp(prefix="tw-facts")
        self.addCleanup(shutil.rmtree, folder, True)
        subprocess.run([EXTRACT, "-o", folder, os.path.join(CORPUS, sample)], check=True,
                       capture_output=True)
        return folder

    def check_event(self, data, facts):
        lines = split_lines(self, data)
        self.assertEqual(lines[:5], [b"BEGIN:VCALENDAR", b"METHOD:" + latin1(facts["method"]),
                                     b"PRODID:-//Orvelline//Tarnwick//EN", b"VERSION:2.0", b"BEGIN:VEVENT"])
        self.assertEqual(lines[-2:], [b"END:VEVENT", b"END:VCALENDAR"])
        body = lines[5:-2]
        expected = event_lines(facts)
        if None in expected:
            at = expected.index(None)
            self.assertLess(at, len(body))
            self.assertTrue(body[at].startswith(b"DESCRIPTION:"))
            hashes = {facts["description_line_sha256"], facts.get("description_line_sha256_msoxrtfcp")}
            self.assertIn(hashlib.sha256(body[at]).hexdigest(), hashes)
            expected[at] = body[at]
        self.assertEqual(body, expected)

    def check_todo(self, data, facts):
        lines = split_lines(self, data)
        self.assertEqual(lines[:5], [b"BEGIN:VCALENDAR", b"PRODID:-//Orvelline//Tarnwick//EN", b"VERSION:2.0",
                                     b"METHOD:PUBLISH", b"BEGIN:VTODO"])
        self.assertEqual(lines[-2:], [b"END:VTODO", b"END:VCALENDAR"])
        self.assertEqual(lines[5:-2], todo_lines(facts))

    def check_card(self, data, facts):
        lines = split_lines(self, data)
        self.assertEqual(lines[:2], [b"BEGIN:VCARD", b"VERSION:2.1"])
        self.assertEqual(lines[-1], b"END:VCARD")
        fn = [line for line in lines if line.startswith(b"FN:")]
        self.assertEqual(fn, [] if facts.get("fn") is None else [b"FN:" + latin1(facts["fn"])])

    def test_converted_files_hold_their_facts(self):
        with open(os.path.join(CORPUS, "MANIFEST.json"), encoding="utf-8") as f:
            samples = json.load(f)["files"]
        checked = 0
        for sample, entry in samples.items():
            converted = [e for e in entry["expected"] if e.get("converted")]
            if not converted:
                continue
            folder = self.convert(sample)
            for item in converted:
                with self.subTest(sample=sample, name=item["name"]):
                    with open(os.path.join(folder, item["name"]), "rb") as f:
                        data = f.read()
                    facts = item["facts"]
                    if item["source"].endswith(":vevent"):
                        self.check_event(data, facts)
                    elif item["source"].endswith(":vtodo"):
                        self.check_todo(data, facts)
                    else:
                        self.check_card(data, facts)
                    checked += 1
        self.assertGreater(checked, 0, "no sample holds a converted file")


if __name__ == "__main__":
    unittest.main()
