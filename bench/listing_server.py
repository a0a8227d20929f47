"""A CardDAV server for the sync's benchmark that lists a great many items.

Run as: python3 listing_server.py PORT COUNT

Its address book /alice/contacts/ holds COUNT cards, 0000000.vcf and on. A sync-collection report
lists them all in one answer, streamed as it is written; a multiget answers each card asked for. It
listens on 127.0.0.1 only and ends when its standard input closes.
"""
import re
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

COLLECTION = "/alice/contacts/"
HREF = re.compile(rb"href>(/[^<]*)<")


def card(number):
    return (
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u{0}\r\nFN:联系人{0}\r\nN:联系人{0};;;;\r\n"
        "TEL;TYPE=CELL:139{0:08d}\r\nEND:VCARD\r\n".format(number)
    )


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    count = 0

    def log_message(self, *args):
        pass

    def send_chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    def do_REPORT(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(207)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        if b"sync-collection" in body:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.send_chunk(b'<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">')
            page = []
            for number in range(self.count):
                page.append(
                    b'<D:response><D:href>%s%07d.vcf</D:href><D:propstat><D:prop><D:getetag>"%d"</D:getetag>'
                    b"</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                    % (COLLECTION.encode(), number, number)
                )
                if len(page) == 1000:
                    self.send_chunk(b"".join(page))
                    page = []
            page.append(b"<D:sync-token>http://bench/sync/1</D:sync-token></D:multistatus>")
            self.send_chunk(b"".join(page))
            self.wfile.write(b"0\r\n\r\n")
            return
        answer = ['<?xml version="1.0"?><D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">']
        for href in HREF.findall(body):
            number = int(href.decode().rsplit("/", 1)[-1].split(".")[0])
            answer.append(
                '<D:response><D:href>{0}</D:href><D:propstat><D:prop><D:getetag>"{1}"</D:getetag>'
                "<C:address-data>{2}</C:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                "</D:propstat></D:response>".format(href.decode(), number, card(number))
            )
        answer.append("</D:multistatus>")
        data = "".join(answer).encode()
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    port, Handler.count = int(sys.argv[1]), int(sys.argv[2])
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
