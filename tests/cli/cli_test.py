#!/usr/bin/env python3
"""tarnwick-extract on the real samples: the listed files, their order, kinds, sizes and bytes, as
MANIFEST.json gives them; plus the command line's own contract (exit codes, messages, listing only
on standard output), hostile names, and files that cannot be written."""
import base64
import email.message
import email.policy
import errno
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

import corpuslocation

EXTRACT = os.environ["TARNWICK_EXTRACT"]
SAMPLE = os.environ["TARNWICK_SAMPLE_TNEF"]
CORPUS = corpuslocation.corpus_dir()
MAKE_STREAMS = os.environ["TARNWICK_MAKE_STREAMS"]
LINE = re.compile(r"^(body|file)\t(\d+)\t(/.+)$")


def run(*args):
    return subprocess.run([EXTRACT, *args], capture_output=True)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def stream_faults(sample):
    """What the run says of a sample's TNEF stream besides its files, as (kind, offset) in stream
    order: "checksum" for each attribute whose data does not sum to its checksum; then "padding" for
    what a mail program added after the last attribute (fewer bytes than a header that do not start
    with a level byte, or NUL, CR, LF and space bytes only), or "damage" where the framing breaks."""
    with open(os.path.join(CORPUS, sample), "rb") as f:
        stream = f.read()
    if stream[:4] != b"\x78\x9f\x3e\x22":
        return []
    faults, offset = [], 6
    while offset < len(stream):
        rest = stream[offset:]
        if all(b in b"\0\r\n " for b in rest) or (len(rest) < 9 and rest[0] not in (1, 2)):
            return faults + [("padding", offset)]
        if len(rest) < 9:
            break
        size = struct.unpack_from("<I", stream, offset + 5)[0]
        if offset + 11 + size > len(stream):
            break
        data = stream[offset + 9:offset + 9 + size]
        if sum(data) & 0xFFFF != struct.unpack_from("<H", stream, offset + 9 + size)[0]:
            faults.append(("checksum", offset))
        offset += 11 + size
    return faults + ([("damage", offset)] if offset < len(stream) else [])


def converted_status(sample):
    """The exit status of a sample that opens: 4 when its TNEF framing breaks before its end (cut
    short, or bytes after the last attribute that are no padding) or an attribute's checksum is
    wrong, 0 otherwise."""
    return 4 if any(kind != "padding" for kind, _ in stream_faults(sample)) else 0


def manifest():
    with open(os.path.join(CORPUS, "MANIFEST.json"), encoding="utf-8") as f:
        return json.load(f)["files"]


# Where the product departs from the manifest on purpose.
# OLE objects sent without a name are named after what they hold: the package of MAPI_OBJECT.tnef.
RENAMED = {"tnef/MAPI_OBJECT.tnef": {"attachment1": "Package_1"}}

EMPTY_SHA256 = hashlib.sha256(b"").hexdigest()

# Files made beyond those the manifest lists, each made just before the file named in "before": the
# pictures of OLE objects, as files that viewers open; and the attachments whose data attribute is
# present but empty, written as the empty files they were sent as (the manifest skips them).
ADDED = {
    "tnef/MAPI_OBJECT.tnef": [
        {
            "name": "Package_1.wmf",
            "kind": "listed",
            "size": 3800,
            "sha256": "9f28530c87527633be1a7e4b0e64830cdfec6f838c6b23e6fd2ffe271d52a87e",
            "before": "Package_1",
        }
    ],
    "tnef/data-before-name.tnef": [
        {"name": "AUTOEXEC.BAT", "kind": "listed", "size": 0, "sha256": EMPTY_SHA256, "before": "boot.ini"},
        {"name": "CONFIG.SYS", "kind": "listed", "size": 0, "sha256": EMPTY_SHA256, "before": "boot.ini"},
    ],
}


def expected_files(sample, facts):
    """The manifest's files of a sample in the order they are made, renamed and added to as above."""
    renamed = RENAMED.get(sample, {})
    files = [dict(e, name=renamed.get(e["name"], e["name"])) for e in facts["expected"]]
    for added in ADDED.get(sample, []):
        files.insert(next(i for i, e in enumerate(files) if e["name"] == added["before"]), added)
    return files


def count_opens_and_stats(trace, path):
    """The opens of `path` in an strace log, and the stats of it: by its name, or through a descriptor
    of one of those opens (or a copy of one) while it is open."""
    opens = stats = 0
    descriptors = set()
    with open(trace, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    for line in lines:
        call = re.match(r"\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
        if not call:
            continue
        name, args, result = call.group(1), call.group(2), int(call.group(3))
        if f'"{path}"' in args:
            if name in ("open", "openat", "openat2"):
                opens += 1
                if result >= 0:
                    descriptors.add(result)
            elif "stat" in name or "access" in name:
                stats += 1
            continue
        first = args.split(",")[0].strip()
        if not first.isdigit() or int(first) not in descriptors:
            continue
        if name == "close":
            descriptors.discard(int(first))
        elif name in ("dup", "dup2", "dup3") or (name == "fcntl" and "F_DUPFD" in args):
            descriptors.add(result)
        elif name in ("fstat", "newfstatat", "statx"):
            stats += 1
    return opens, stats


class TempFolderTest(unittest.TestCase):
    def tmp(self):
        path = tempfile.mkdtemp(prefix="tw")
        self.addCleanup(shutil.rmtree, path, True)
        return path


class CorpusTest(TempFolderTest):
    def extract(self, sample, *options):
        out = self.tmp() + "/"
        result = run("-o", out, *options, os.path.join(CORPUS, sample))
        lines = result.stdout.decode("utf-8").splitlines()
        for line in lines:
            self.assertRegex(line, LINE, f"{sample}: stray output line")
        return out, result, [LINE.match(line).groups() for line in lines]

    def test_every_sample_gives_its_files(self):
        for sample, facts in manifest().items():
            with self.subTest(sample=sample):
                out, result, listed = self.extract(sample)
                if facts["expected_return_code"] == -1:
                    self.assertEqual(result.returncode, 1)
                    continue
                self.assertEqual(result.returncode, converted_status(sample), result.stderr)
                expected = list(reversed(expected_files(sample, facts)))
                self.assertEqual(
                    [(k, int(s), p) for k, s, p in listed],
                    [("body" if e["kind"] == "body" else "file", e["size"], out + e["name"]) for e in expected],
                )
                for e in expected:
                    path = out + e["name"]
                    self.assertTrue(os.path.isfile(path), path)
                    if e.get("converted"):
                        continue
                    self.assertIn(sha256(path), {e["sha256"], e.get("sha256_msoxrtfcp")}, path)
                # Nothing but the listed files is written.
                self.assertEqual(sorted(os.listdir(out)), sorted(e["name"] for e in expected))

    def test_list_only_writes_nothing(self):
        for sample, facts in manifest().items():
            with self.subTest(sample=sample):
                out, result, listed = self.extract(sample, "--list-only")
                self.assertEqual(result.returncode, converted_status(sample))
                expected = list(reversed(expected_files(sample, facts)))
                self.assertEqual([p for _, _, p in listed], [out + e["name"] for e in expected])
                self.assertEqual(os.listdir(out), [])

    def test_output_folder_is_created_and_default_is_current_folder(self):
        base = self.tmp()
        sample = os.path.join(CORPUS, "tnef/one-file.tnef")
        result = run("-o", os.path.join(base, "a/b"), sample)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(base, "a/b/AUTHORS")))
        result = subprocess.run([EXTRACT, sample], capture_output=True, cwd=base)
        self.assertEqual(result.stdout.decode(), f"file\t244\t{os.path.realpath(base)}/AUTHORS\n")

    def test_second_run_never_replaces_a_file(self):
        out = self.tmp() + "/"
        sample = os.path.join(CORPUS, "tnef/one-file.tnef")
        run("-o", out, sample)
        result = run("-o", out, sample)
        self.assertEqual(result.stdout.decode(), f"file\t244\t{out}AUTHORS (2)\n")


TIME = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z?$")
DATE = re.compile(r"^\d{4}-\d{2}-\d{2}$")
MESSAGE_KEYS = ["index", "depth", "parent", "class", "subject", "from", "to", "cc", "sent", "received",
                "importance", "body"]
ITEM_KEYS = {
    "meeting": ["start", "end", "location", "organizer", "required", "optional", "recurrence"],
    "task": ["start", "due", "status", "percent_complete"],
    "contact": ["name", "emails", "phones"],
}


class JsonChecks:
    """The shape of each message of a --json report."""

    def check_text(self, value, nullable=True):
        if value is None:
            self.assertTrue(nullable)
            return
        self.assertIsInstance(value, str)
        self.assertLessEqual(len(value.encode("utf-8")), 4096)
        self.assertFalse(any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in value), value)

    def check_time(self, value):
        if value is not None:
            self.assertRegex(value, TIME)

    def check_message(self, index, message, count):
        keys = list(message)
        self.assertEqual(keys[: len(MESSAGE_KEYS)], MESSAGE_KEYS)
        extra = keys[len(MESSAGE_KEYS):]
        self.assertLessEqual(len(extra), 1, extra)
        self.assertEqual(message["index"], index)
        self.assertIsInstance(message["depth"], int)
        if message["depth"] == 0:
            self.assertIsNone(message["parent"])
        else:
            self.assertTrue(0 <= message["parent"] < index)
        for key in ("class", "to", "cc"):
            self.check_text(message[key])
        self.check_text(message["subject"], nullable=False)
        from_keys = list(message["from"])
        self.assertIn(from_keys, [["name", "address"], ["name", "address", "directory_address"]])
        self.check_text(message["from"]["name"])
        self.check_text(message["from"]["address"])
        if "directory_address" in message["from"]:
            self.assertEqual(list(message["from"]["directory_address"]), ["type", "address"])
        self.check_time(message["sent"])
        self.check_time(message["received"])
        self.assertIn(message["importance"], [None, "low", "normal", "high"])
        self.assertEqual(list(message["body"]), ["form", "file"])
        self.assertIn(message["body"]["form"], ["rtf", "html", "text", "none"])
        if message["body"]["file"] is not None:
            self.assertNotEqual(message["body"]["form"], "none")
        for key in extra:
            keys = list(message[key])
            if key == "meeting" and keys[-1:] == ["response"]:
                keys.pop()
                self.assertEqual(list(message[key]["response"]), ["status", "by", "comment"])
            self.assertEqual(keys, ITEM_KEYS[key])
            if key == "task":
                for date in (message[key]["start"], message[key]["due"]):
                    if date is not None:
                        self.assertRegex(date, DATE)



class JsonTest(JsonChecks, TempFolderTest):
    def test_every_sample_gives_one_report_of_its_messages_and_files(self):
        for sample, facts in manifest().items():
            with self.subTest(sample=sample):
                out = self.tmp() + "/"
                result = run("-o", out, "--json", os.path.join(CORPUS, sample))
                if facts["expected_return_code"] == -1:
                    self.assertEqual(result.returncode, 1)
                    report = json.loads(result.stdout)
                    self.assertEqual((report["exit_status"], report["files"]), (1, []))
                    self.assertTrue(report["error"])
                    continue
                self.assertEqual(result.returncode, converted_status(sample), result.stderr)
                report = json.loads(result.stdout.decode("utf-8"))
                self.assertEqual(list(report), ["input", "outcome", "exit_status", "error", "warnings", "messages",
                                                "files", "failures"])
                self.assertEqual(report["exit_status"], result.returncode)
                self.assertEqual([w["offset"] for w in report["warnings"]],
                                 [offset for _, offset in stream_faults(sample)])
                messages = report["messages"]
                for index, message in enumerate(messages):
                    self.check_message(index, message, len(messages))
                # The classes, depths and order of the walk.
                self.assertEqual([[m["depth"], m["class"]] for m in messages], facts["classes"])
                # The same files as the listing, each from a message of the report.
                listing = run("-o", self.tmp() + "/", os.path.join(CORPUS, sample)).stdout.decode("utf-8")
                listed = [LINE.match(line).groups() for line in listing.splitlines()]
                self.assertEqual(
                    sorted((f["kind"], os.path.basename(f["path"])) for f in report["files"]),
                    sorted((k, os.path.basename(p)) for k, _, p in listed),
                )
                for f in report["files"]:
                    self.assertEqual(f["size"], os.path.getsize(f["path"]))
                self.assertTrue(all(f["path"].startswith(out) for f in report["files"]))
                for f in report["files"]:
                    self.assertTrue(0 <= f["message"] < len(messages))
                # The subject the manifest knows (libytnef's '_' for a lost terminator left out).
                for note in facts["notes"]:
                    known = re.search(r"^msg: .*\(subject '(.*)'\)$", note)
                    if known:
                        self.assertEqual(messages[0]["subject"], known.group(1).removesuffix("_"))
                # The RTF body file is the top message's body.
                bodies = [f["path"] for f in report["files"] if f["kind"] == "body"]
                if bodies:
                    self.assertEqual(messages[0]["body"], {"form": "rtf", "file": bodies[0]})
                else:
                    self.assertIsNone(messages[0]["body"]["file"])

    def test_known_facts_of_samples(self):
        cases = [
            ("tnef/triples.tnef", lambda m: (m["from"]["name"], m["meeting"]["location"], m["meeting"]["start"],
                                             m["body"]["form"]),
             ("Martin Rakhmanoff", "Sample Location", "2003-05-23T14:00:00Z", "rtf")),
            ("tnef/body.tnef", lambda m: (m["subject"], m["body"]["form"]), ("Bill of Rights", "html")),
            ("tnef/unicode-mapi-attr.tnef", lambda m: (m["from"]["address"], m["body"]["form"]),
             ("Administrator@exchange.local", "html")),
            ("tnef/two-files.tnef", lambda m: (m["subject"], m["body"]["form"]), ("two files", "none")),
        ]
        for sample, pick, expected in cases:
            with self.subTest(sample=sample):
                result = run("-o", self.tmp(), "--json", "--list-only", os.path.join(CORPUS, sample))
                self.assertEqual(pick(json.loads(result.stdout)["messages"][0]), expected)

    def test_bodies_writes_exactly_the_extra_body_files(self):
        for sample, facts in manifest().items():
            if facts["expected_return_code"] == -1:
                continue
            with self.subTest(sample=sample):
                plain = self.tmp() + "/"
                run("-o", plain, os.path.join(CORPUS, sample))
                out = self.tmp() + "/"
                result = run("-o", out, "--bodies", "--json", os.path.join(CORPUS, sample))
                self.assertEqual(result.returncode, converted_status(sample), result.stderr)
                report = json.loads(result.stdout)
                extra = sorted(set(os.listdir(out)) - set(os.listdir(plain)))
                self.assertEqual(sorted(os.listdir(plain)), sorted(set(os.listdir(out)) - set(extra)))
                wanted = sorted(m["body"]["file"][len(out):] for m in report["messages"]
                                if m["body"]["form"] != "none" and m["body"]["file"] is not None
                                and m["body"]["file"][len(out):] not in os.listdir(plain))
                self.assertEqual(extra, wanted)
                for m in report["messages"]:
                    self.assertEqual(m["body"]["form"] == "none", m["body"]["file"] is None)
                listed = {f["path"]: f for f in report["files"]}
                for name in extra:
                    self.assertEqual(listed[out + name]["kind"], "body")
                    self.assertEqual(listed[out + name]["size"], os.path.getsize(out + name))
                    self.assertRegex(name, r"\d+\.(html|txt|rtf)$")

    def test_bodies_of_an_html_sample(self):
        out = self.tmp() + "/"
        result = run("-o", out, "--bodies", os.path.join(CORPUS, "tnef/body.tnef"))
        lines = result.stdout.decode("utf-8").splitlines()
        self.assertEqual(lines[0], f"body\t{os.path.getsize(out + 'Bill_of_Rights0.html')}\t{out}Bill_of_Rights0.html")
        with open(out + "Bill_of_Rights0.html", "rb") as f:
            page = f.read()
        self.assertTrue(page.startswith(b"\xef\xbb\xbf<"), page[:20])
        page.decode("utf-8")


class ItemJsonTest(JsonChecks, TempFolderTest):
    def test_task_dates_are_the_same_day_in_every_zone(self):
        stream = make_stream(self.tmp(), "task")
        for zone in ("UTC", "America/New_York", "Pacific/Auckland"):
            with self.subTest(zone=zone):
                result = subprocess.run([EXTRACT, "--json", "--list-only", "-o", self.tmp(), stream],
                                        capture_output=True, env={**os.environ, "TZ": zone})
                self.assertEqual(result.returncode, 0, result.stderr)
                messages = json.loads(result.stdout)["messages"]
                for index, message in enumerate(messages):
                    self.check_message(index, message, len(messages))
                self.assertEqual((messages[0]["task"]["start"], messages[0]["task"]["due"]),
                                 ("2015-01-26", "2015-01-30"))
                # Instants stay instants.
                self.assertEqual(messages[1]["meeting"]["start"], "2015-01-30T00:00:00Z")

    def test_exchange_senders_and_meeting_responses(self):
        stream = make_stream(self.tmp(), "task")
        result = run("--json", "--list-only", "-o", self.tmp(), stream)
        task, response = json.loads(result.stdout)["messages"]
        self.assertEqual(task["from"], {
            "name": "Jeffrey", "address": None,
            "directory_address": {
                "type": "EX",
                "address": "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=jeff"}})
        self.assertEqual(response["from"], {"name": "Ben", "address": "ben@example.com",
                                            "directory_address": {"type": "EX", "address": "/O=ORG/CN=BEN"}})
        self.assertEqual(response["meeting"]["response"], {
            "status": "declined", "by": {"name": "Ben", "address": "ben@example.com"},
            "comment": "Away that week"})


    def test_meeting_responses_of_every_input_kind(self):
        cases = (
            ("old-response", {"name": "Cy", "address": "cy@example.com"},
             {"status": "tentative", "by": {"name": "Cy", "address": "cy@example.com"},
              "comment": "If the train runs"}),
            ("msg-response", {"name": "Able, Alice", "address": "alice@example.com",
                              "directory_address": {"type": "EX", "address": "/O=ORG/CN=ALICE"}},
             {"status": "accepted", "by": {"name": "Able, Alice", "address": "alice@example.com"},
              "comment": None}),
        )
        for kind, sender, response in cases:
            with self.subTest(kind=kind):
                stream = make_stream(self.tmp(), kind)
                result = run("--json", "--list-only", "-o", self.tmp(), stream)
                self.assertEqual(result.returncode, 0, result.stderr)
                messages = json.loads(result.stdout)["messages"]
                for index, message in enumerate(messages):
                    self.check_message(index, message, len(messages))
                self.assertEqual(messages[0]["from"], sender)
                self.assertEqual(messages[0]["meeting"]["response"], response)

    def test_an_outlook_items_content_in_the_form_it_holds_it(self):
        folder = self.tmp()
        out = os.path.join(folder, "out")
        result = run("--json", "-o", out, make_stream(folder, "msg-content"))
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        messages = report["messages"]
        for index, message in enumerate(messages):
            self.check_message(index, message, len(messages))
        # Its body as HTML, the form it was written in; the attached e-mail with its own body and file.
        self.assertEqual([(m["subject"], m["parent"], m["class"], m["body"]["form"]) for m in messages],
                         [("Content", None, "IPM.Note", "html"), ("Forwarded mail", 0, "message/rfc822", "text")])
        eml_size = os.path.getsize(os.path.join(out, "forwarded.eml"))
        self.assertEqual([(os.path.basename(f["path"]), f["kind"], f["size"], f["message"]) for f in report["files"]],
                         [("forwarded.eml", "file", eml_size, 0), ("empty.txt", "file", 0, 0),
                          ("notes.txt", "file", 5, 1)])
        with open(os.path.join(out, "notes.txt"), "rb") as notes:
            self.assertEqual(notes.read(), b"notes")
        self.assertEqual(os.path.getsize(os.path.join(out, "empty.txt")), 0)


class CommandLineTest(TempFolderTest):
    def test_missing_file_exits_1_naming_it(self):
        result = run("-o", self.tmp(), "/nonexistent/winmail.dat")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"/nonexistent/winmail.dat", result.stderr)

    def test_folder_as_file_exits_1(self):
        self.assertEqual(run("-o", self.tmp(), self.tmp()).returncode, 1)

    def test_usage_errors_exit_2(self):
        for args in ([], ["-o"], ["--bogus", "x"], ["--jobs", "0", "x"], ["--jobs"], ["--json", "--json-lines", "x"],
                     ["-", "-"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"Usage:", result.stderr)

    def test_each_input_is_opened_once_and_stat_once(self):
        if subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
            self.skipTest("strace cannot trace here")
        seeds = os.path.join(os.path.dirname(__file__), "..", "..", "fuzz")
        mail = self.write_mail((b"%PDF-1.4\n", "application/pdf", "a.pdf", "base64"))
        # libgsf asks its own stream of the file for the size once more.
        for source, most_stats in ((SAMPLE, 1), (mail, 1), (os.path.join(seeds, "msg/seeds/attachments.msg"), 2)):
            with self.subTest(input=os.path.basename(source)):
                path = os.path.join(self.tmp(), "input" + os.path.splitext(source)[1])
                shutil.copyfile(source, path)
                trace = os.path.join(self.tmp(), "trace")
                # LeakSanitizer cannot work under a tracer: a sanitizer build leaves leaks to the other tests.
                env = dict(os.environ, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"))
                result = subprocess.run(["strace", "-f", "-e", "trace=%file,%desc", "-o", trace, EXTRACT, "--json",
                                         "-o", self.tmp(), path], capture_output=True, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                opens, stats = count_opens_and_stats(trace, path)
                self.assertEqual(opens, 1)
                self.assertGreaterEqual(stats, 1)
                self.assertLessEqual(stats, most_stats)

    def write_mail(self, *parts):
        """An e-mail with a text part and attachments given as (bytes, type, file name, encoding)."""
        message = email.message.EmailMessage(policy=email.policy.SMTP)
        message["From"] = "alex@example.org"
        message["Subject"] = "Forwarded"
        message.set_content("See attached.")
        for data, mime_type, name, encoding in parts:
            maintype, subtype = mime_type.split("/")
            message.add_attachment(data, maintype=maintype, subtype=subtype, filename=name, cte=encoding)
        path = os.path.join(self.tmp(), "message.eml")
        with open(path, "wb") as f:
            f.write(message.as_bytes())
        return path

    def test_email_parts_convert_like_the_stream_alone(self):
        with open(SAMPLE, "rb") as f:
            tnef = f.read()
        alone = self.tmp() + "/"
        single = run("-o", alone, SAMPLE).stdout.decode().splitlines()
        self.assertTrue(single)
        out = self.tmp() + "/"
        mail = self.write_mail((tnef, "application/ms-tnef", "winmail.dat", "base64"),
                               (tnef, "application/vnd.ms-tnef", None, "quoted-printable"))
        result = run("-o", out, mail)
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = result.stdout.decode().splitlines()
        # The second part's files come first (most recent first), each name numbered once taken.
        self.assertEqual(len(listed), 2 * len(single))
        self.assertEqual(listed[len(single):], [line.replace(alone, out) for line in single])
        written = set(os.listdir(out))
        self.assertTrue(set(os.listdir(alone)) <= written)
        self.assertEqual(len(written), 2 * len(os.listdir(alone)))
        # The JSON report names the part of the e-mail each file came from (the text part is 1).
        report = json.loads(run("-o", self.tmp() + "/", "--json", mail).stdout)
        # Files in message order: the first part's message first.
        self.assertEqual([f["part"] for f in report["files"]], ["section 2"] * len(single) + ["section 3"] * len(single))
        self.assertNotIn("part", json.loads(run("-o", self.tmp() + "/", "--json", SAMPLE).stdout)["files"][0])
        # The e-mail is the top message; each stream's messages are carried by it.
        email_message = report["messages"][0]
        self.assertEqual((email_message["class"], email_message["subject"], email_message["parent"]),
                         ("message/rfc822", "Forwarded", None))
        self.assertEqual(email_message["from"], {"name": None, "address": "alex@example.org"})
        self.assertEqual(email_message["body"], {"form": "text", "file": None})
        tops = [m for m in report["messages"] if m["depth"] == 1]
        self.assertEqual(len(tops), 2)
        self.assertTrue(all(m["parent"] == 0 for m in tops))
        # --bodies writes the e-mail's body like any other.
        bodies = self.tmp() + "/"
        report = json.loads(run("-o", bodies, "--json", "--bodies", mail).stdout)
        body_file = report["messages"][0]["body"]["file"]
        self.assertEqual(body_file, bodies + "Forwarded0.txt")
        with open(body_file, encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), "See attached.")

    def test_piped_stream_is_read_whole(self):
        with open(SAMPLE, "rb") as f:
            tnef = f.read()
        alone = self.tmp() + "/"
        expected = run("-o", alone, SAMPLE).stdout
        self.assertTrue(expected)
        out = self.tmp() + "/"
        piped = subprocess.run([EXTRACT, "-o", out, "/dev/stdin"], input=tnef, capture_output=True)
        self.assertEqual((piped.returncode, piped.stdout), (0, expected.replace(alone.encode(), out.encode())))
        # A wrong checksum on the last attribute: read past it from a pipe as from a file, and said.
        damaged = tnef[:-1] + bytes([tnef[-1] ^ 0x5A])
        path = os.path.join(self.tmp(), "damaged.tnef")
        with open(path, "wb") as f:
            f.write(damaged)
        alone = self.tmp() + "/"
        expected = run("-o", alone, path).stdout
        self.assertEqual(len(expected.splitlines()), len(run("-o", self.tmp() + "/", SAMPLE).stdout.splitlines()))
        out = self.tmp() + "/"
        piped = subprocess.run([EXTRACT, "-o", out, "/dev/stdin"], input=damaged, capture_output=True)
        self.assertEqual((piped.returncode, piped.stdout), (4, expected.replace(alone.encode(), out.encode())))
        self.assertRegex(piped.stderr.decode(), r"/dev/stdin: warning: the TNEF stream has a wrong checksum at byte \d+")

    def test_email_without_tnef_part_lists_its_files_and_too_deep_exits_1(self):
        plain = self.write_mail((b"%PDF-1.4", "application/pdf", "a.pdf", "base64"))
        out = self.tmp() + "/"
        result = run("-o", out, plain)
        self.assertEqual((result.returncode, result.stdout), (0, ("file\t8\t" + out + "a.pdf\n").encode()))
        deep = os.path.join(self.tmp(), "deep.eml")
        with open(deep, "w") as f:
            f.write("From: alex@example.org\nMIME-Version: 1.0\n")
            f.write("Content-Type: message/rfc822\n\nFrom: alex@example.org\n" * 1000)
            f.write("Content-Type: text/plain\n\nx\n")
        result = run("-o", self.tmp(), deep)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertIn(b"refused", result.stderr)
        self.assertIn(deep.encode(), result.stderr)

    def test_help_and_version(self):
        self.assertIn(b"--list-only", run("--help").stdout)
        self.assertRegex(run("--version").stdout.decode(), r"^tarnwick-extract \d+\.\d+")


def attributes(stream):
    """The (offset, id, size) of each whole attribute of a TNEF stream (signature and key are 6 bytes)."""
    found, offset = [], 6
    while offset + 9 <= len(stream):
        ident, size = struct.unpack_from("<II", stream, offset + 1)
        if offset + 11 + size > len(stream):
            break
        found.append((offset, ident, size))
        offset += 11 + size
    return found


class PipelineTest(TempFolderTest):
    """Exit statuses and outcomes of each kind of input, several inputs at once, and what a listing
    run leaves behind (nothing)."""

    write_mail = CommandLineTest.write_mail

    def inputs(self):
        folder = self.tmp()
        good_path = make_stream(folder, "every-kind")
        with open(good_path, "rb") as f:
            good = f.read()
        # The second attached file's data (b.bin): cut inside its header and inside its value.
        data = [a for a in attributes(good) if a[1] & 0xFFFF == 0x800F]
        second = data[1][0]
        tail = b"\x02" + struct.pack("<II", 0x8006, 1000) + b"xx"
        wrong_sum = bytearray(good)
        wrong_sum[second + 9:second + 13] = b"XXXX"
        wrong_sum = bytes(wrong_sum)
        mail = self.write_mail((good, "application/ms-tnef", "winmail.dat", "base64"))
        plain_mail = self.write_mail((b"%PDF-1.4", "application/pdf", "a.pdf", "base64"))
        with open(mail, "rb") as f:
            mail_bytes = f.read()
        with open(plain_mail, "rb") as f:
            plain_mail_bytes = f.read()
        # name: (bytes, exit status, outcome, stderr pattern, damage offset, files kept)
        return good, {
            "not TNEF": (b"just some text\n", 1, "not_recognised", r"not a TNEF stream", None, []),
            "empty": (b"", 1, "not_recognised", r"not a TNEF stream", None, []),
            "cut in a header": (good[:second + 5], 4, "converted_in_part",
                                rf"damaged at byte {second}: the stream ends 5 bytes into an attribute header",
                                second, ["Report0.rtf", "a.bin"]),
            "cut in a value": (good[:second + 9 + 100], 4, "converted_in_part",
                               rf"damaged at byte {second}: the attribute there claims 40000 bytes",
                               second, ["Report0.rtf", "a.bin"]),
            "trailing bytes": (good + tail, 4, "converted_in_part", rf"damaged at byte {len(good)}:", len(good),
                               ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            # What mail programs add when they save a part: said, and nothing is lost.
            "padded with CR LF": (good + b"\r\n", 0, "converted",
                                  rf"^tarnwick-extract: [^\n]*: warning: the TNEF stream ends with padding at byte "
                                  rf"{len(good)}: 2 bytes after the last attribute are no attribute, passed over\n$",
                                  len(good), ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            "padded with NUL bytes": (good + bytes(16), 0, "converted",
                                      rf"warning: the TNEF stream ends with padding at byte {len(good)}: 16 bytes",
                                      len(good), ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            # Data that does not sum to its checksum: used as it is, and said.
            "a wrong checksum": (wrong_sum, 4, "converted_in_part",
                                 rf"^tarnwick-extract: [^\n]*: warning: the TNEF stream has a wrong checksum at byte "
                                 rf"{second}: the data of attAttachData \(0x0006800F\) sums to 0x[0-9A-F]{{4}}",
                                 second, ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            "good stream": (good, 0, "converted", None, None, ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            "e-mail with a TNEF part": (mail_bytes, 0, "converted", None, None,
                                        ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"]),
            # An e-mail without TNEF parts is opened as the e-mail it is: its own files are listed.
            "e-mail without": (plain_mail_bytes, 0, "converted", None, None, ["a.pdf"]),
        }

    def test_outcomes_of_each_input_as_file_and_through_a_pipe(self):
        _, cases = self.inputs()
        for name, (data, status, outcome, message, offset, kept) in cases.items():
            path = os.path.join(self.tmp(), "input")
            with open(path, "wb") as f:
                f.write(data)
            for how in ("file", "pipe"):
                with self.subTest(input=name, how=how):
                    out = self.tmp() + "/"
                    args = [EXTRACT, "-o", out, "--json", path if how == "file" else "-"]
                    result = subprocess.run(args, input=data if how == "pipe" else None, capture_output=True)
                    self.assertEqual(result.returncode, status, result.stderr)
                    stderr = result.stderr.decode()
                    if message:
                        self.assertRegex(stderr, message)
                    else:
                        self.assertEqual(stderr, "")
                    report = json.loads(result.stdout)
                    self.assertEqual((report["outcome"], report["exit_status"]), (outcome, status))
                    self.assertEqual([w["offset"] for w in report["warnings"]], [offset] if offset is not None else [])
                    self.assertEqual(sorted(os.path.basename(f["path"]) for f in report["files"]), sorted(kept))
                    self.assertEqual(sorted(os.listdir(out)), sorted(kept))
                    for entry in report["files"]:
                        self.assertEqual(entry["size"], os.path.getsize(entry["path"]))

    def test_endless_device_is_refused_past_the_cap(self):
        result = run("--json", "-o", self.tmp(), "/dev/zero")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "tarnwick-extract: /dev/zero: refused: the input is not a regular file and holds more than 2 GiB\n")
        self.assertEqual(json.loads(result.stdout)["outcome"], "refused")

    def test_a_copy_that_cannot_be_made_names_the_temporary_folder(self):
        missing = os.path.join(self.tmp(), "no-such-folder")
        result = subprocess.run([EXTRACT, "--list-only", "-"], input=b"Subject: x\n\nhi\n", capture_output=True,
                                env=dict(os.environ, TMPDIR=missing))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), f"tarnwick-extract: cannot open '-': cannot copy it into the "
                                                 f"temporary folder {missing}: No such file or directory\n")

    def test_endless_devices_share_one_allowance_per_run(self):
        # Two endless inputs at once copy no more than one allowance in all; what the process writes
        # is read from /proc while it runs.
        process = subprocess.Popen([EXTRACT, "--jobs", "2", "--json", "-o", self.tmp(), "/dev/zero", "/dev/zero"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=dict(os.environ, TMPDIR=self.tmp()))
        written = 0
        while process.poll() is None:
            try:
                with open(f"/proc/{process.pid}/io") as f:
                    written = max(written, int(re.search(r"wchar: (\d+)", f.read()).group(1)))
            except (OSError, AttributeError):
                pass
        stdout, stderr = process.communicate()
        self.assertEqual(process.returncode, 1)
        self.assertEqual([r["outcome"] for r in json.loads(stdout)], ["refused", "refused"])
        self.assertEqual(stderr.decode().count("refused: the input"), 2, stderr)
        self.assertLessEqual(written, 2 * 1024 ** 3 + 1024 ** 2)
        self.assertEqual(os.listdir(self.tmp()), [])

    def test_json_files_have_written_size_type_and_sent_name_in_message_order(self):
        folder = self.tmp()
        stream = make_stream(folder, "every-kind")
        report = json.loads(run("-o", self.tmp(), "--json", "--bodies", stream).stdout)
        files = {os.path.basename(f["path"]): f for f in report["files"]}
        self.assertEqual(files["a.bin"]["sent_name"], "a.bin")
        self.assertEqual(files["a.bin"]["mime"], "text/plain")
        self.assertEqual(files["Report0.rtf"]["mime"], "text/rtf")
        self.assertGreater(files["Jane.vcf"]["size"], 0)
        for entry in report["files"]:
            self.assertEqual(entry["size"], os.path.getsize(entry["path"]))
        order = [f["message"] for f in report["files"]]
        self.assertEqual(order, sorted(order))
        # The same facts when nothing is written, for every kind of produced file: a stream's attached
        # and converted files, and an e-mail's own parts beside its TNEF part's.
        with open(stream, "rb") as f:
            mail = self.write_mail((b"%PDF-1.4\n", "application/pdf", "a.pdf", "base64"),
                                   (f.read(), "application/ms-tnef", "winmail.dat", "base64"))

        def facts(report):
            return [(os.path.basename(f["path"]), f["size"], f["mime"]) for f in report["files"]
                    if f["kind"] == "file"]

        for source in (stream, mail):
            with self.subTest(source=os.path.basename(source)):
                written = json.loads(run("-o", self.tmp(), "--json", source).stdout)
                listed = json.loads(run("-o", self.tmp(), "--json", "--list-only", source).stdout)
                self.assertIn("a.bin", [name for name, _, _ in facts(written)])
                self.assertEqual(facts(listed), facts(written))

    def test_paths_that_are_not_utf8_are_reported_whole(self):
        out = os.fsencode(self.tmp()) + b"/caf\xe9"
        stream = make_stream(self.tmp(), "every-kind")
        report = json.loads(subprocess.run([EXTRACT, "-o", out, "--json", stream], capture_output=True).stdout)
        for entry in report["files"]:
            path = base64.b64decode(entry["path_bytes"])
            self.assertTrue(path.startswith(out + b"/"))
            self.assertTrue(os.path.isfile(path))
            self.assertIn("\ufffd", entry["path"])

    def test_list_only_writes_nothing_anywhere(self):
        streams = [make_stream(self.tmp(), "every-kind"), make_stream(self.tmp(), "html-picture")]
        work = self.tmp()
        out = self.tmp()
        for folder in (work, out):
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
        for extra in ([], ["--bodies"], ["--json"]):
            for target in (out, os.path.join(out, "new")):
                with self.subTest(extra=extra, target=target):
                    args = [EXTRACT, "--list-only", *extra, "-o", target, *streams]
                    with open(streams[0], "rb") as stdin:
                        result = subprocess.run(args + ["-"], stdin=stdin, cwd=work, capture_output=True)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertTrue(result.stdout)
                    self.assertEqual((os.listdir(work), os.listdir(out)), ([], []))

    def test_several_inputs_with_jobs_equal_one_run_per_input(self):
        _, cases = self.inputs()
        folder = self.tmp()
        paths = []
        for i, name in enumerate(["good stream", "cut in a value", "e-mail with a TNEF part", "not TNEF"]):
            paths.append(os.path.join(folder, f"{i}.in"))
            with open(paths[-1], "wb") as f:
                f.write(cases[name][0])
        paths.append(paths[0])  # the same input twice gets two folders
        names = ["0.in", "1.in", "2.in", "3.in", "0.in (2)"]
        expected_lines, statuses = [], []
        alone = []
        for path in paths:
            out = self.tmp() + "/"
            result = run("-o", out, path)
            statuses.append(result.returncode)
            alone.append((out, result.stdout.decode()))
        out = self.tmp() + "/"
        result = run("--jobs", "2", "-o", out, *paths)
        self.assertEqual(result.returncode, 1)  # the worst: one input is not TNEF
        for (single_out, listing), name in zip(alone, names):
            expected_lines.append(listing.replace(single_out, f"{out}{name}/"))
            if listing:
                self.assertEqual(tree(single_out), tree(f"{out}{name}/"))
        self.assertEqual(result.stdout.decode(), "".join(expected_lines))
        self.assertEqual(sorted(os.listdir(out)), sorted(n for n in names if n != "3.in"))
        # Damage outranks success, write failures outrank damage.
        self.assertEqual(run("-j", "2", "-o", self.tmp(), paths[0], paths[1]).returncode, 4)
        # One report per line as each input is done, naming its input.
        lines = run("--json-lines", "--jobs", "2", "-o", self.tmp(), *paths).stdout.decode().splitlines()
        reports = [json.loads(line) for line in lines]
        self.assertEqual(sorted(r["input"] for r in reports), sorted(paths))
        self.assertEqual(sorted(r["exit_status"] for r in reports), sorted(statuses))
        # --json with several inputs: one array, in input order.
        array = json.loads(run("--json", "-o", self.tmp(), *paths).stdout)
        self.assertEqual([r["input"] for r in array], paths)

    def test_recursive_walk_takes_what_it_recognises(self):
        _, cases = self.inputs()
        top = self.tmp()
        os.makedirs(os.path.join(top, "a/b"))
        for name, case in (("a/one.dat", "good stream"), ("a/b/mail.eml", "e-mail with a TNEF part"),
                           ("notes.txt", "not TNEF"), ("a/plain.eml", "e-mail without")):
            with open(os.path.join(top, name), "wb") as f:
                f.write(cases[case][0])
        out = self.tmp()
        result = run("--recursive", "-o", out, top)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # An e-mail without a TNEF part is an e-mail all the same: its own files are its output.
        self.assertEqual(sorted(os.listdir(out)), ["a_b_mail.eml", "a_one.dat", "a_plain.eml"])

    def test_bodies_link_extracted_pictures(self):
        stream = make_stream(self.tmp(), "html-picture")
        out = self.tmp()
        result = run("--bodies", "-o", out, stream)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "Page0.html"), encoding="utf-8-sig") as f:
            html = f.read()
        sources = re.findall(r"src=[\"']([^\"']*)", html)
        self.assertEqual(sources, ["logo.png", "my%23pic.png", "cid:gone@x"])
        for source in sources[:2]:
            self.assertTrue(os.path.isfile(os.path.join(out, urllib.parse.unquote(source))))

    def test_every_help_option_is_in_the_manual_page(self):
        help_text = run("--help").stdout.decode()
        with open(os.path.join(os.path.dirname(__file__), "../../man/tarnwick-extract.1"), encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
        options = set(re.findall(r"(?<![\w-])(--?[a-zA-Z][a-z-]*)", help_text))
        self.assertIn("--jobs", options)
        for option in sorted(options):
            self.assertIn(option, manual)
        for status in range(5):
            self.assertRegex(manual, rf"(?m)^\.TP\n\.B {status}$|^{status}\b")


def tree(folder):
    """Every file under a folder with its bytes, by relative path."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


BIDI_CONTROLS = ["\u200e", "\u200f", "\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067",
                 "\u2068", "\u2069"]

# Attachment names from a hostile sender and the names they are written under.
HOSTILE_NAMES = [
    ("a\nfile\t999\t/etc/shadow", "a_file_999__etc_shadow"),
    ("tab\there.txt", "tab_here.txt"),
    ("cr\rname.txt", "cr_name.txt"),
    ("\x1b[2J\x1b]0;pwned\x07.txt", "_[2J_]0;pwned_.txt"),
    ("del\x7f.txt", "del_.txt"),
    ("c1\u0085\u009b.txt", "c1__.txt"),
    ("invoice\u202efdp.sh", "invoice_fdp.sh"),
    ("\x01\x02\x03", "___"),
    (".bash_profile", "_bash_profile"),
    ("holiday.jpg\u2028invoice.pdf", "holiday.jpg_invoice.pdf"),
    ("para\u2029.txt", "para_.txt"),
    ("a\u200bb\u200c\u200d.txt", "a_b__.txt"),
    ("alm\u061c.txt", "alm_.txt"),
] + [(f"bidi{i}{c}.txt", f"bidi{i}_.txt") for i, c in enumerate(BIDI_CONTROLS)]


def make_stream(folder, *args):
    path = os.path.join(folder, "input.tnef")
    subprocess.run([MAKE_STREAMS, args[0], path, *(a.encode("utf-8") for a in args[1:])], check=True)
    return path


class HostileNameTest(TempFolderTest):
    def test_one_listing_line_of_three_fields_per_file(self):
        stream = make_stream(self.tmp(), "names", *(name for name, _ in HOSTILE_NAMES))
        out = self.tmp() + "/"
        result = run("-o", out, stream)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith(b"\n"))
        lines = result.stdout[:-1].split(b"\n")
        for line in lines:
            self.assertEqual(len(line.split(b"\t")), 3, line)
            self.assertRegex(line.decode("utf-8"), LINE)
        self.assertEqual([line.decode("utf-8") for line in lines],
                         [f"file\t1\t{out}{name}" for _, name in reversed(HOSTILE_NAMES)])
        self.assertEqual(sorted(os.listdir(out)), sorted(name for _, name in HOSTILE_NAMES))


class WriteFailureTest(TempFolderTest):
    """A mail with a body, files of 40000, 40000 and 100 bytes and a contact, into places that
    cannot take all of it."""

    def mount_tmpfs(self, options):
        path = self.tmp()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tarnwick-test", path],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", path], check=False)
        return path + "/"

    def check_run(self, out, result, failed, reason):
        """Exit 3, each failure named on standard error, and exactly the listed files on disk, whole.
        Returns the listed names, newest first."""
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(result.stderr.decode("utf-8").splitlines(),
                         [f"tarnwick-extract: cannot write {out}{name}: {reason}" for name in failed])
        listed = [LINE.match(line).groups() for line in result.stdout.decode("utf-8").splitlines()]
        self.assertEqual(sorted(os.listdir(out)), sorted(os.path.basename(path) for _, _, path in listed))
        for _, size, path in listed:
            if not path.endswith(".vcf"):
                self.assertEqual(os.path.getsize(path), int(size), path)
        return [os.path.basename(path) for _, _, path in listed]

    def test_full_disk(self):
        stream = make_stream(self.tmp(), "every-kind")
        # 16 pages: the body, the first file, then half of the second one fit.
        out = self.mount_tmpfs("size=64k")
        result = run("-o", out, stream)
        names = self.check_run(out, result, ["b.bin"], os.strerror(errno.ENOSPC))
        # The space of the removed partial file goes to the files after it.
        self.assertEqual(names, ["Jane.vcf", "c.bin", "a.bin", "Report0.rtf"])
        # The JSON report names the failure too.
        for name in os.listdir(out):
            os.remove(out + name)
        report = json.loads(run("-o", out, "--json", stream).stdout)
        self.assertEqual(report["failures"], [{"path": out + "b.bin", "reason": os.strerror(errno.ENOSPC)}])
        self.assertNotIn(out + "b.bin", [f["path"] for f in report["files"]])

    def test_file_size_limit(self):
        stream = make_stream(self.tmp(), "every-kind")
        out = self.tmp() + "/"

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (30000, 30000))

        result = subprocess.run([EXTRACT, "-o", out, stream], capture_output=True, preexec_fn=limit_file_size,
                                restore_signals=False)
        names = self.check_run(out, result, ["a.bin", "b.bin"], os.strerror(errno.EFBIG))
        self.assertEqual(names, ["Jane.vcf", "c.bin", "Report0.rtf"])

    def test_read_only_folder(self):
        stream = make_stream(self.tmp(), "every-kind")
        if os.geteuid() == 0:
            # Permission bits do not stop root; a read-only mount does.
            out = self.mount_tmpfs("ro,size=64k")
            reason = os.strerror(errno.EROFS)
        else:
            out = self.tmp() + "/"
            os.chmod(out, 0o555)
            self.addCleanup(os.chmod, out, 0o755)
            reason = os.strerror(errno.EACCES)
        result = run("-o", out, stream)
        names = self.check_run(out, result, ["Report0.rtf", "a.bin", "b.bin", "c.bin", "Jane.vcf"], reason)
        self.assertEqual(names, [])
        # A listing-only run writes nothing, so a read-only folder is no failure.
        result = run("-o", out, "--list-only", stream)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(len(result.stdout.splitlines()), 5)

    def deep_folder(self, length):
        """A new folder whose path, with its final '/', is `length` bytes long."""
        path = self.tmp()
        while len(path) + 1 < length:
            left = length - 1 - len(path)  # a '/' and a name
            step = min(200, left - 1)
            if left - 1 - step == 1:
                step -= 1
            path = os.path.join(path, "d" * step)
        os.makedirs(path, exist_ok=True)
        self.assertEqual(len(path) + 1, length)
        return path + "/"

    def test_long_output_folder(self):
        """Paths are cut at 259 bytes, names keeping their extensions; where the folder leaves no
        room for that, a name keeps its first character and extension and the path is longer, as the
        file system allows: every file is written, a second run's too."""
        stream = make_stream(self.tmp(), "names", "a.txt", "a.txt", "b.txt")
        cases = [
            # Room for six bytes: b.txt and a.txt fit, a (2).txt does not and is longer.
            (253, ["b.txt", "a (2).txt", "a.txt"]),
            # No room at all.
            (259, ["b.txt", "a (2).txt", "a.txt"]),
        ]
        for length, listed in cases:
            with self.subTest(length=length):
                out = self.deep_folder(length)
                for second in (False, True):
                    result = run("-o", out, stream)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    names = [os.path.basename(line.split("\t")[2]) for line in result.stdout.decode().splitlines()]
                    if second:
                        self.assertEqual(names, ["b (2).txt", "a (4).txt", "a (3).txt"])
                    else:
                        self.assertEqual(names, listed)
                self.assertEqual(len(os.listdir(out)), 6)
        # A long stem is cut to the 259 bytes, its extension kept.
        stream = make_stream(self.tmp(), "names", "x" * 100 + ".txt")
        out = self.deep_folder(200)
        result = run("-o", out, stream)
        self.assertEqual(result.returncode, 0, result.stderr)
        path = result.stdout.decode().split("\t")[2].rstrip("\n")
        self.assertEqual(len(os.fsencode(path)), 259)
        self.assertTrue(path.endswith("x.txt"), path)

if __name__ == "__main__":
    # CTest runs each class as a test of its own; the samples' tests are skipped without the samples.
    if "CorpusTest" in sys.argv[1:] or "JsonTest" in sys.argv[1:]:
        CORPUS = corpuslocation.exit_unless_present()
    unittest.main(verbosity=2)
