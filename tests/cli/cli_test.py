#!/usr/bin/env python3
"""tarnwick-extract on the real samples: the listed files, their order, kinds, sizes and bytes, as
MANIFEST.json gives them; plus the command line's own contract (exit codes, messages, listing only
on standard output)."""
import email.message
import email.policy
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import corpuslocation

EXTRACT = os.environ["TARNWICK_EXTRACT"]
SAMPLE = os.environ["TARNWICK_SAMPLE_TNEF"]
CORPUS = corpuslocation.corpus_dir()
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

    def test_piped_stream_is_read_whole(self):
        with open(SAMPLE, "rb") as f:
            tnef = f.read()
        alone = self.tmp() + "/"
        expected = run("-o", alone, SAMPLE).stdout
        self.assertTrue(expected)
        out = self.tmp() + "/"
        piped = subprocess.run([EXTRACT, "-o", out, "/dev/stdin"], input=tnef, capture_output=True)
        self.assertEqual((piped.returncode, piped.stdout), (0, expected.replace(alone.encode(), out.encode())))

    def test_email_without_tnef_part_or_too_deep_exits_1(self):
        plain = self.write_mail((b"%PDF-1.4", "application/pdf", "a.pdf", "base64"))
        deep = os.path.join(self.tmp(), "deep.eml")
        with open(deep, "w") as f:
            f.write("From: alex@example.org\nMIME-Version: 1.0\n")
            f.write("Content-Type: message/rfc822\n\nFrom: alex@example.org\n" * 1000)
            f.write("Content-Type: text/plain\n\nx\n")
        for path, reason in ((plain, b"no TNEF"), (deep, b"refused")):
            with self.subTest(path=path):
                result = run("-o", self.tmp(), path)
                self.assertEqual((result.returncode, result.stdout), (1, b""))
                self.assertIn(reason, result.stderr)
                self.assertIn(path.encode(), result.stderr)

    def test_help_and_version(self):
        self.assertIn(b"--list-only", run("--help").stdout)
        self.assertRegex(run("--version").stdout.decode(), r"^tarnwick-extract \d+\.\d+")


if __name__ == "__main__":
    # CTest runs each class as a test of its own; the samples' tests are skipped without the samples.
    if "CorpusTest" in sys.argv[1:]:
        CORPUS = corpuslocation.exit_unless_present()
    unittest.main(verbosity=2)
