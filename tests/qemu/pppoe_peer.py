"""A scripted PPPoE access concentrator and PPP peer on a tap device, for the guest's PPPoE
client (the kernel here has no PPP). It answers discovery, runs LCP, PAP or CHAP with MD5, and
IPCP, assigning 10.64.0.2 and the DNS server 10.64.0.1, and logs every frame it judges.

    pppoe_peer.py IFACE LOG --auth pap|chap|none [--password TEXT]
"""

import argparse
import hashlib
import socket
import struct
import sys

DISCOVERY, SESSION = 0x8863, 0x8864
LCP, PAP, CHAP, IPCP = 0xC021, 0xC023, 0xC223, 0x8021
OUR_MAC = bytes.fromhex("525400aabbcc")
SESSION_ID = 0x1234
ASSIGNED, DNS = bytes([10, 64, 0, 2]), bytes([10, 64, 0, 1])


class Peer:
    def __init__(self, sock, log, auth, name, password):
        self.sock, self.log, self.auth = sock, log, auth
        self.name, self.password = name.encode(), password.encode()
        self.client = None
        self.challenge = bytes(range(3, 3 + 16))
        self.lcp_requested = False

    def note(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    def send(self, ethertype, code, session, payload):
        frame = self.client + OUR_MAC + struct.pack("!HBBHH", ethertype, 0x11, code, session, len(payload)) + payload
        self.sock.send(frame)

    def ppp(self, protocol, code, ident, data):
        self.send(SESSION, 0, SESSION_ID, struct.pack("!HBBH", protocol, code, ident, len(data) + 4) + data)

    def frame(self, frame):
        if len(frame) < 20:
            return
        ethertype, vt, code, session, length = struct.unpack("!HBBHH", frame[12:20])
        if ethertype not in (DISCOVERY, SESSION):
            return
        if vt != 0x11 or 20 + length > len(frame):
            self.note(f"MALFORMED pppoe frame code {code:#x} length {length} of {len(frame)}")
            return
        self.client = frame[6:12]
        payload = frame[20:20 + length]
        if ethertype == DISCOVERY:
            self.discovery(code, payload)
        else:
            self.session(payload)

    def discovery(self, code, payload):
        tags, at = [], 0
        while at + 4 <= len(payload):
            kind, size = struct.unpack("!HH", payload[at:at + 4])
            if at + 4 + size > len(payload):
                self.note("MALFORMED tag")
                return
            tags.append((kind, payload[at + 4:at + 4 + size]))
            at += 4 + size
        echo = b"".join(struct.pack("!HH", k, len(v)) + v for k, v in tags if k in (0x0101, 0x0103))
        if code == 0x09:
            self.note("PADI")
            cookie = struct.pack("!HH", 0x0104, 2) + b"ck"
            self.send(DISCOVERY, 0x07, 0, echo + struct.pack("!HH", 0x0102, 3) + b"ac1" + cookie)
        elif code == 0x19:
            self.note("PADR" + (" with cookie" if (0x0104, b"ck") in tags else " WITHOUT cookie"))
            self.send(DISCOVERY, 0x65, SESSION_ID, echo)
        elif code == 0xA7:
            self.note("PADT")

    def session(self, payload):
        if len(payload) < 6:
            self.note("MALFORMED ppp packet")
            return
        protocol, code, ident, length = struct.unpack("!HBBH", payload[:6])
        if length + 2 != len(payload):
            self.note(f"MALFORMED ppp length {length} in {len(payload) - 2}")
            return
        data = payload[6:]
        if protocol == LCP and code == 1:
            self.note("LCP request")
            self.ppp(LCP, 2, ident, data)
            if not self.lcp_requested:
                self.lcp_requested = True
                options = bytes([1, 4, 0x05, 0xD4, 5, 6, 0xDE, 0xAD, 0xBE, 0xEF])
                options += {"pap": bytes([3, 4, 0xC0, 0x23]), "chap": bytes([3, 5, 0xC2, 0x23, 5]), "none": b""}[self.auth]
                self.ppp(LCP, 1, 0x51, options)
        elif protocol == LCP and code == 2:
            self.note("LCP opened")
            if self.auth == "chap":
                self.ppp(CHAP, 1, 0x33, bytes([16]) + self.challenge + b"ac1")
            elif self.auth == "none":
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + DNS)
        elif protocol == PAP and code == 1:
            n = data[0]
            ok = data[1:1 + n] == self.name and data[2 + n:] == self.password and data[1 + n] == len(self.password)
            self.note("PAP " + ("accepted" if ok else "rejected"))
            self.ppp(PAP, 2 if ok else 3, ident, b"\x00")
            if ok:
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + DNS)
        elif protocol == CHAP and code == 2:
            digest = hashlib.md5(bytes([0x33]) + self.password + self.challenge).digest()
            ok = data[:17] == bytes([16]) + digest and data[17:] == self.name
            self.note("CHAP " + ("accepted" if ok else "rejected"))
            self.ppp(CHAP, 3 if ok else 4, ident, b"")
            if ok:
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + DNS)
        elif protocol == IPCP and code == 1:
            nak, at = b"", 0
            while at + 2 <= len(data) and data[at + 1] >= 2:
                kind, size = data[at], data[at + 1]
                value = data[at + 2:at + size]
                want = ASSIGNED if kind == 3 else DNS
                if kind in (3, 129, 131) and value != want:
                    nak += bytes([kind, 6]) + want
                at += size
            if nak:
                self.ppp(IPCP, 3, ident, nak)
            else:
                self.note("IPCP acked")
                self.ppp(IPCP, 2, ident, data)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("iface")
    parser.add_argument("log")
    parser.add_argument("--auth", default="pap", choices=["pap", "chap", "none"])
    parser.add_argument("--name", default="user@isp")
    parser.add_argument("--password", default="s3cret")
    args = parser.parse_args(argv)
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
    sock.bind((args.iface, 0))
    with open(args.log, "w") as log:
        peer = Peer(sock, log, args.auth, args.name, args.password)
        peer.note("ready")
        while True:
            peer.frame(sock.recv(2048))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
