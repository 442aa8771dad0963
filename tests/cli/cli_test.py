#!/usr/bin/env python3
"""tarnwick-extract on the real samples: the listed files, their order, kinds, sizes and bytes, as
MANIFEST.json gives them; plus the command line's own contract (exit codes, messages, listing only
on standard output)."""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

EXTRACT = os.environ["TARNWICK_EXTRACT"]
CORPUS = os.environ["TARNWICK_CORPUS_DIR"]
LINE = re.compile(r"^(body|file)\t(\d+)\t(/.+)$")


def run(*args):
    return subprocess.run([EXTRACT, *args], capture_output=True)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def manifest():
    with open(os.path.join(CORPUS, "MANIFEST.json"), encoding="utf-8") as f:
        return json.load(f)["files"]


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
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = list(reversed(facts["expected"]))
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

    def test_list_only_writes_bodies_alone(self):
        for sample, facts in manifest().items():
            with self.subTest(sample=sample):
                out, result, listed = self.extract(sample, "--list-only")
                self.assertEqual(result.returncode, 0)
                expected = list(reversed(facts["expected"]))
                self.assertEqual([p for _, _, p in listed], [out + e["name"] for e in expected])
                bodies = sorted(e["name"] for e in expected if e["kind"] == "body")
                self.assertEqual(sorted(os.listdir(out)), bodies)


TIME = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z?$")
MESSAGE_KEYS = ["index", "depth", "parent", "class", "subject", "from", "to", "cc", "sent", "received",
                "importance", "body"]
ITEM_KEYS = {
    "meeting": ["start", "end", "location", "organizer", "required", "optional", "recurrence"],
    "task": ["due", "status", "percent_complete"],
    "contact": ["name", "emails", "phones"],
}


class JsonTest(TempFolderTest):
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
        self.assertEqual(list(message["from"]), ["name", "address"])
        for value in message["from"].values():
            self.check_text(value)
        self.check_time(message["sent"])
        self.check_time(message["received"])
        self.assertIn(message["importance"], [None, "low", "normal", "high"])
        self.assertEqual(list(message["body"]), ["form", "file"])
        self.assertIn(message["body"]["form"], ["rtf", "html", "text", "none"])
        if message["body"]["file"] is not None:
            self.assertNotEqual(message["body"]["form"], "none")
        for key in extra:
            self.assertEqual(list(message[key]), ITEM_KEYS[key])

    def test_every_sample_gives_one_report_of_its_messages_and_files(self):
        for sample, facts in manifest().items():
            with self.subTest(sample=sample):
                out = self.tmp() + "/"
                result = run("-o", out, "--json", os.path.join(CORPUS, sample))
                if facts["expected_return_code"] == -1:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                report = json.loads(result.stdout.decode("utf-8"))
                self.assertEqual(list(report), ["messages", "files"])
                messages = report["messages"]
                for index, message in enumerate(messages):
                    self.check_message(index, message, len(messages))
                # The classes, depths and order of the walk.
                self.assertEqual([[m["depth"], m["class"]] for m in messages], facts["classes"])
                # The same files as the listing, each from a message of the report.
                listing = run("-o", self.tmp() + "/", os.path.join(CORPUS, sample)).stdout.decode("utf-8")
                listed = [LINE.match(line).groups() for line in listing.splitlines()]
                self.assertEqual(
                    [(f["kind"], f["size"], os.path.basename(f["path"])) for f in report["files"]],
                    [(k, int(size), os.path.basename(p)) for k, size, p in listed],
                )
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
                self.assertEqual(result.returncode, 0, result.stderr)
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


class CommandLineTest(TempFolderTest):
    def test_missing_file_exits_1_naming_it(self):
        result = run("-o", self.tmp(), "/nonexistent/winmail.dat")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"/nonexistent/winmail.dat", result.stderr)

    def test_folder_as_file_exits_1(self):
        self.assertEqual(run("-o", self.tmp(), self.tmp()).returncode, 1)

    def test_not_tnef_lists_nothing(self):
        with tempfile.NamedTemporaryFile(suffix=".txt") as f:
            f.write(b"just some text\n")
            f.flush()
            result = run("-o", self.tmp(), f.name)
        self.assertEqual((result.returncode, result.stdout), (0, b""))

    def test_usage_errors_exit_2(self):
        for args in ([], ["-o"], ["--bogus", "x"], ["a", "b"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"Usage:", result.stderr)

    def test_help_and_version(self):
        self.assertIn(b"--list-only", run("--help").stdout)
        self.assertRegex(run("--version").stdout.decode(), r"^tarnwick-extract \d+\.\d+")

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
