#!/usr/bin/python3
"""The host's Atom feeds, read by real parsers: Debian's feedparser (a feed
reader's library) must read each without complaint (bozo false), and
ElementTree gives every text exactly. The feeds come from
testing/atom_feed_print, from Shift_JIS page files that this test writes
(through the host's page scan, text and link resolution) and from texts
handed in as bytes (hostile ones among them).

    atom_feed_test.py --printer PRINTER [--emulator RUNNER]
                      [unittest arguments]
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import uuid
import xml.etree.ElementTree as ElementTree

import feedparser

ARGS = None
ATOM = "{http://www.w3.org/2005/Atom}"
NAMESPACE = uuid.UUID("1cab581d-ef06-4f98-ab54-5e29c0ebfb37")
NEWS = "<!-- ニュースここから -->".encode("cp932")
START = "<!-- 記事ヘッダここから -->".encode("cp932")
END = "<!-- 記事ヘッダここまで -->".encode("cp932")
FETCHED = "2026-12-15T03:44:40Z"


def name_uuid(name):
    """The name-based UUID (version 5) of the bytes name in the host's
    namespace, computed here from the standard, not by the host's code."""
    digest = hashlib.sha1(NAMESPACE.bytes + name).digest()
    return "urn:uuid:%s" % uuid.UUID(bytes=digest[:16], version=5)


def entry_id(url, headline):
    return name_uuid(b"entry\0" + url + b"\0" + headline)


def page_id(url):
    return name_uuid(b"feed\0" + url)


def page_file(title, headers):
    """A Shift_JIS page: a title and one article header per inner text."""
    body = b"<html><head><TITLE>" + title.encode("cp932") + b"</TITLE>"
    body += b"</head><body>\r\n" + NEWS + b"\r\n"
    for inner in headers:
        body += b"<div>" + START + inner.encode("cp932") + END + b"</div>\r\n"
    return body + b"</body></html>\r\n"


class FeedCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vantoki-atom-test.")

    def tearDown(self):
        shutil.rmtree(self.work)

    def write(self, name, data):
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)

    def feed(self, request):
        """The printer's feed for request: the raw bytes, feedparser's reading
        and ElementTree's root."""
        self.write("request.json", json.dumps(request).encode("utf-8"))
        command = [ARGS.printer, "request.json"]
        if ARGS.emulator:
            command.insert(0, ARGS.emulator)
        run = subprocess.run(command, cwd=self.work, capture_output=True,
                             timeout=120)
        self.assertEqual(0, run.returncode, run.stderr)
        parsed = feedparser.parse(run.stdout)
        self.assertFalse(parsed.bozo, parsed.get("bozo_exception"))
        self.assertEqual("atom10", parsed.version)
        return run.stdout, parsed, ElementTree.fromstring(run.stdout)

    def texts(self, root, path):
        return [element.text for element in root.findall(path)]

    def links(self, root, path):
        return [element.get("href") for element in root.findall(path)]


# The headers of the news page, with the text and link each gives.
NEWS_HEADERS = [
    ('<a href="/news/1.html">東京で初雪</a>', "東京で初雪",
     "https://news.example.jp/news/1.html"),
    ("<a href='2.html?a=1&amp;b=2'>&lt;script&gt;alert(1)&lt;/script&gt; "
     "&amp; 続報</a>", "<script>alert(1)</script> & 続報",
     "https://news.example.jp/top/2.html?a=1&b=2"),
    ('<a href="javascript:alert(1)">危ないリンク</a>', "危ないリンク",
     "https://news.example.jp/top/index.html"),
    ("リンクなし&#x1F600;", "リンクなし\U0001F600",
     "https://news.example.jp/top/index.html"),
    ('<A HREF="https://other.example/x">他社</A>', "他社",
     "https://other.example/x"),
]
NEWS_URL = "http://news.example.jp/"
NEWS_ADDRESS = "https://news.example.jp/top/index.html"


def news_bytes(text):
    """The plug-in's bytes for a header's text: its tags dropped, and the
    one space that the end marker, read as a tag, leaves."""
    return text.encode("cp932") + b" "


class OnePage(FeedCase):
    def test_a_page_file_makes_a_feed_with_its_title_texts_links_and_ids(self):
        self.write("news.html", page_file(
            "ニュース &amp; 速報 &lt;テスト&gt;",
            [inner for inner, _, _ in NEWS_HEADERS]))
        raw, parsed, root = self.feed({"pages": [{
            "url": NEWS_URL, "address": NEWS_ADDRESS, "fetched": FETCHED,
            "file": "news.html", "count": 100}]})
        self.assertTrue(raw.startswith(b'<?xml version="1.0" '
                                       b'encoding="utf-8"?>'))
        self.assertEqual("ニュース & 速報 <テスト>", parsed.feed.title)
        self.assertEqual(page_id(NEWS_URL.encode()), parsed.feed.id)
        self.assertEqual(FETCHED, root.find(ATOM + "updated").text)
        self.assertEqual([NEWS_ADDRESS],
                         self.links(root, ATOM + "link[@rel='alternate']"))
        generator = root.find(ATOM + "generator")
        self.assertEqual("vantoki-host", generator.text)
        self.assertRegex(generator.get("version"), r"^\d+\.\d+\.\d+$")
        self.assertEqual([text for _, text, _ in NEWS_HEADERS],
                         self.texts(root, ATOM + "entry/" + ATOM + "title"))
        self.assertEqual([text for _, text, _ in NEWS_HEADERS],
                         [entry.title for entry in parsed.entries])
        self.assertEqual([link for _, _, link in NEWS_HEADERS],
                         [entry.link for entry in parsed.entries])
        # Text, never markup: the headline's "<script>" is no element.
        self.assertEqual([], root.findall(".//script"))
        self.assertEqual(
            [entry_id(NEWS_URL.encode(), news_bytes(inner_text))
             for inner_text in ["東京で初雪",
                                "&lt;script&gt;alert(1)&lt;/script&gt; "
                                "&amp; 続報", "危ないリンク",
                                "リンクなし&#x1F600;", "他社"]],
            [entry.id for entry in parsed.entries])
        for entry in parsed.entries:
            self.assertEqual(FETCHED, entry.updated)
            self.assertEqual(FETCHED, entry.published)

    def test_a_page_with_no_title_is_named_by_its_url(self):
        self.write("bare.html", NEWS + START + b"a" + END)
        _, parsed, root = self.feed({"pages": [{
            "url": NEWS_URL, "fetched": FETCHED, "file": "bare.html",
            "count": 8}]})
        self.assertEqual(NEWS_URL, parsed.feed.title)
        self.assertEqual([NEWS_URL], [entry.link for entry in parsed.entries])
        self.assertEqual([NEWS_URL],
                         self.texts(root, ATOM + "author/" + ATOM + "name"))


class SeveralPages(FeedCase):
    def request_for(self, order):
        self.write("news.html", page_file(
            "ニュース", [inner for inner, _, _ in NEWS_HEADERS[:2]]))
        self.write("local.html", page_file("手元の頁", [
            '<a href="https://example.org/abs">絶対</a>',
            '<a href="rel.html">相対</a>']))
        pages = [{"url": NEWS_URL, "address": NEWS_ADDRESS,
                  "fetched": FETCHED, "file": "news.html", "count": 8},
                 {"url": "pages/local.html", "fetched": FETCHED,
                  "file": "local.html", "count": 8}]
        return {"pages": pages if order == 1 else pages[::-1],
                "self": "https://feeds.example.org/news.atom"}

    def test_each_entry_names_its_page_in_a_source(self):
        _, parsed, root = self.feed(self.request_for(1))
        self.assertEqual("Headlines of 2 pages", parsed.feed.title)
        self.assertEqual(["https://feeds.example.org/news.atom"],
                         self.links(root, ATOM + "link[@rel='self']"))
        self.assertEqual([], self.links(root, ATOM + "link[@rel='alternate']"))
        entries = root.findall(ATOM + "entry")
        self.assertEqual(4, len(entries))
        sources = [entry.find(ATOM + "source") for entry in entries]
        self.assertEqual(["ニュース"] * 2 + ["手元の頁"] * 2,
                         [s.find(ATOM + "title").text for s in sources])
        self.assertEqual([page_id(NEWS_URL.encode())] * 2 +
                         [page_id(b"pages/local.html")] * 2,
                         [s.find(ATOM + "id").text for s in sources])
        self.assertEqual(["ニュース"] * 2 + ["手元の頁"] * 2,
                         [entry.source.title for entry in parsed.entries])
        # A page that is not on the web: an absolute link stands, a relative
        # one has nothing to stand on, and the entry holds its text instead.
        local = entries[2:]
        self.assertEqual("https://example.org/abs",
                         local[0].find(ATOM + "link").get("href"))
        self.assertIsNone(local[1].find(ATOM + "link"))
        self.assertEqual("相対", local[1].find(ATOM + "content").text)

    def test_the_feed_id_is_the_set_of_pages_in_any_order(self):
        _, first, _ = self.feed(self.request_for(1))
        _, second, _ = self.feed(self.request_for(2))
        expected = name_uuid(b"feed\0http://news.example.jp/\0"
                             b"pages/local.html")
        self.assertEqual(expected, first.feed.id)
        self.assertEqual(expected, second.feed.id)
        self.assertEqual(sorted(e.id for e in first.entries),
                         sorted(e.id for e in second.entries))


class HostileText(FeedCase):
    def test_markup_controls_and_bad_bytes_stay_text_and_the_feed_valid(self):
        url = b"evil\x1b[31m\xff.html"
        title = b"<b>bold</b>&amp;\x01\x1b[2J\xff\xfe]]>"
        entries = [
            (b"<script>alert(1)</script>", b"s1", "javascript:alert(1)",
             "<script>alert(1)</script>"),
            (b"a\x00b\x7f\xc2\x85c\xef\xbf\xbe", b"s2", "",
             "a\ufffdb\ufffd\ufffdc\ufffd"),
            (b"\xe8\xa1\xa8\xed\xa0\x80\xf4\x90\x80\x80", b"s3",
             'https://example.org/"><script>?a=1&b=2',
             "表" + "\ufffd" * 7),
            (b"same", b"s1", "", "<script>alert(1)</script>"),
        ]
        request = {"now": FETCHED, "pages": [{
            "url_hex": url.hex(), "fetched": FETCHED,
            "title_hex": title.hex(),
            "entries": [{"title_hex": t.hex(), "bytes_hex": b.hex(),
                         "link": link, "updated": FETCHED}
                        for t, b, link, _ in entries]}]}
        raw, parsed, root = self.feed(request)
        self.assertEqual("<b>bold</b>&amp;\ufffd\ufffd[2J\ufffd\ufffd]]>",
                         root.find(ATOM + "title").text)
        titles = root.findall(ATOM + "entry/" + ATOM + "title")
        # The fourth has the first one's bytes: the same entry, once.
        self.assertEqual([expected for _, _, _, expected in entries[:3]],
                         [t.text for t in titles])
        self.assertEqual([[], [], []], [list(t) for t in titles])
        self.assertEqual([entry_id(url, b) for _, b, _, _ in entries[:3]],
                         [entry.id for entry in parsed.entries])
        # Neither a javascript: link nor a path's name is a link.
        links = [e.find(ATOM + "link") for e in root.findall(ATOM + "entry")]
        self.assertIsNone(links[0])
        self.assertIsNone(links[1])
        self.assertEqual('https://example.org/"><script>?a=1&b=2',
                         links[2].get("href"))
        self.assertNotIn(b"\x1b", raw)
        self.assertNotIn(b"\x00", raw)
        # Without a title of its own, the page's name stands for it.
        request["pages"][0]["title_hex"] = ""
        _, parsed, root = self.feed(request)
        self.assertEqual("evil\ufffd[31m\ufffd.html", parsed.feed.title)
        self.assertEqual(["evil\ufffd[31m\ufffd.html"],
                         self.texts(root, ATOM + "author/" + ATOM + "name"))

    def test_a_feed_without_entries_takes_its_time_from_the_settings(self):
        _, parsed, root = self.feed({"now": FETCHED, "pages": [
            {"url": NEWS_URL, "fetched": "", "title_hex": "",
             "entries": []}]})
        self.assertEqual([], parsed.entries)
        self.assertEqual(FETCHED, root.find(ATOM + "updated").text)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--printer", required=True)
    parser.add_argument("--emulator", default="")
    ARGS, rest = parser.parse_known_args()
    ARGS.printer = os.path.abspath(ARGS.printer)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
