"""A scripted PPPoE access concentrator and PPP peer on a tap device, for the guest's PPPoE
client (the kernel here has no PPP). It answers discovery, runs LCP, PAP or CHAP with MD5, and
IPCP, assigning 10.64.0.2 and the DNS server 10.64.0.1, and logs every frame it judges.

    pppoe_peer.py IFACE LOG --auth pap|chap|none [--password TEXT] [--dns ADDRESS] [--forward TUN]

With --forward, IPv4 inside the session is routed: packets from the client leave through a
tun device of the namespace, and the namespace's answers to 10.64.0.2 come back in the
session, so the client reaches the namespace's servers over PPPoE.
"""

import argparse
import fcntl
import hashlib
import os
import select
import signal
import socket
import struct
import subprocess
import sys

DISCOVERY, SESSION = 0x8863, 0x8864
LCP, PAP, CHAP, IPCP, IPV4 = 0xC021, 0xC023, 0xC223, 0x8021, 0x0021
OUR_MAC = bytes.fromhex("525400aabbcc")
SESSION_ID = 0x1234
ASSIGNED = bytes([10, 64, 0, 2])
TUNSETIFF, IFF_TUN, IFF_NO_PI = 0x400454CA, 0x0001, 0x1000


class Peer:
    def __init__(self, sock, log, auth, name, password, dns, tun=None):
        self.sock, self.log, self.auth = sock, log, auth
        self.dns, self.tun = dns, tun
        self.ip_in = self.ip_out = 0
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

    def ipv4(self, packet):
        if len(packet) < 20 or packet[0] >> 4 != 4 or struct.unpack("!H", packet[2:4])[0] != len(packet):
            self.note(f"MALFORMED ipv4 packet of {len(packet)}")
            return
        if self.tun is not None:
            os.write(self.tun, packet)
            self.ip_in += 1
            if self.ip_in == 1:
                self.note("IPv4 from the client")

    def from_tun(self, packet):
        if self.client is None or len(packet) + 2 > 1494:
            return
        self.send(SESSION, 0, SESSION_ID, struct.pack("!H", IPV4) + packet)
        self.ip_out += 1
        if self.ip_out == 1:
            self.note("IPv4 to the client")

    def session(self, payload):
        if len(payload) >= 2 and struct.unpack("!H", payload[:2])[0] == IPV4:
            self.ipv4(payload[2:])
            return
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
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + self.dns)
        elif protocol == PAP and code == 1:
            n = data[0]
            ok = data[1:1 + n] == self.name and data[2 + n:] == self.password and data[1 + n] == len(self.password)
            self.note("PAP " + ("accepted" if ok else "rejected"))
            self.ppp(PAP, 2 if ok else 3, ident, b"\x00")
            if ok:
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + self.dns)
        elif protocol == CHAP and code == 2:
            digest = hashlib.md5(bytes([0x33]) + self.password + self.challenge).digest()
            ok = data[:17] == bytes([16]) + digest and data[17:] == self.name
            self.note("CHAP " + ("accepted" if ok else "rejected"))
            self.ppp(CHAP, 3 if ok else 4, ident, b"")
            if ok:
                self.ppp(IPCP, 1, 0x60, bytes([3, 6]) + self.dns)
        elif protocol == IPCP and code == 1:
            nak, at = b"", 0
            while at + 2 <= len(data) and data[at + 1] >= 2:
                kind, size = data[at], data[at + 1]
                value = data[at + 2:at + size]
                want = ASSIGNED if kind == 3 else self.dns
                if kind in (3, 129, 131) and value != want:
                    nak += bytes([kind, 6]) + want
                at += size
            if nak:
                self.ppp(IPCP, 3, ident, nak)
            else:
                self.note("IPCP acked")
                self.ppp(IPCP, 2, ident, data)


class Stopped(Exception):
    """The namespace ends the peer once QEMU has gone."""


def stop(_signum, _frame):
    raise Stopped


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("iface")
    parser.add_argument("log")
    parser.add_argument("--auth", default="pap", choices=["pap", "chap", "none"])
    parser.add_argument("--name", default="user@isp")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--dns", default="10.64.0.1")
    parser.add_argument("--forward", metavar="TUN")
    args = parser.parse_args(argv)
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
    sock.bind((args.iface, 0))
    tun = None
    if args.forward:
        tun = os.open("/dev/net/tun", os.O_RDWR)
        fcntl.ioctl(tun, TUNSETIFF, struct.pack("16sH", args.forward.encode(), IFF_TUN | IFF_NO_PI))
        subprocess.run(["ip", "link", "set", args.forward, "up"], check=True)
        subprocess.run(["ip", "route", "add", "10.64.0.2/32", "dev", args.forward], check=True)
    with open(args.log, "w") as log:
        peer = Peer(sock, log, args.auth, args.name, args.password, socket.inet_aton(args.dns), tun)
        peer.note("ready")
        sources = [sock] + ([tun] if tun is not None else [])
        signal.signal(signal.SIGTERM, stop)
        try:
            while True:
                ready, _, _ = select.select(sources, [], [])
                if sock in ready:
                    peer.frame(sock.recv(2048))
                if tun is not None and tun in ready:
                    peer.from_tun(os.read(tun, 2048))
        except Stopped:
            # The guest's last frames (its PADT before the reset) may still wait in the queue.
            sock.setblocking(False)
            try:
                while True:
                    peer.frame(sock.recv(2048))
            except BlockingIOError:
                pass


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
