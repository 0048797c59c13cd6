"""A private network for one QEMU run: a user and network namespace (unshare -n, or -rn when not
root) holding a tap device, dnsmasq (DHCP and DNS) and lighttpd serving a folder, with QEMU started inside it.
Nothing in the namespace reaches any other network.

    UpdateServer(folder, state).run_qemu(launcher.command(config, accel), timeout)
"""

import os
import shutil
import signal
import subprocess
import textwrap
from pathlib import Path

SERVER_ADDRESS = "10.0.2.1"
HOST_NAME = "update.qivboards.example"


def available():
    return all(shutil.which(tool) for tool in ("unshare", "ip", "dnsmasq", "lighttpd"))


class UpdateServer:
    def __init__(self, root, state, servers=None, dns=True):
        self.root = Path(root) if root else None
        self.state = Path(state)
        self.state.mkdir(parents=True, exist_ok=True)
        # Shell commands run in the background inside the namespace; by default DHCP, DNS and HTTP.
        self.servers = servers
        # Without DNS, dnsmasq still leases addresses but answers no name: a silent resolver.
        self.dns = dns

    def default_servers(self):
        lighttpd = self.state / "lighttpd.conf"
        lighttpd.write_text(textwrap.dedent(f"""\
            server.document-root = "{self.root}"
            server.bind = "{SERVER_ADDRESS}"
            server.port = 80
            server.errorlog = "{self.state}/lighttpd.log"
            mimetype.assign = ("" => "application/octet-stream")
            """))
        dnsmasq = [
            "dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
            "--interface=tap0", "--bind-dynamic", "--no-resolv", "--no-hosts",
            f"--pid-file={self.state}/dnsmasq.pid", f"--dhcp-leasefile={self.state}/leases",
            "--dhcp-range=10.0.2.50,10.0.2.99,255.255.255.0,1h", f"--dhcp-option=3,{SERVER_ADDRESS}",
            f"--dhcp-option=6,{SERVER_ADDRESS}", f"--address=/{HOST_NAME}/{SERVER_ADDRESS}",
            f"--log-facility={self.state}/dnsmasq.log", "--log-queries", "--log-dhcp",
        ]
        if not self.dns:
            dnsmasq.append("--port=0")
        return [" ".join(dnsmasq), f"lighttpd -D -f '{lighttpd}'"]

    def script(self, qemu_args):
        servers = self.servers if self.servers is not None else self.default_servers()
        # Each server's process id is kept, so they end with QEMU and the namespace goes too.
        background = "".join(f"{command} &\nservers=\"$servers $!\"\n" for command in servers)
        quoted = " ".join(f"'{a}'" for a in qemu_args)
        return textwrap.dedent(f"""\
            set -e
            ip link set lo up
            ip tuntap add tap0 mode tap
            ip addr add {SERVER_ADDRESS}/24 dev tap0
            ip link set tap0 up
            servers=""
            """) + background + textwrap.dedent(f"""
            trap 'kill $servers 2>/dev/null' EXIT
            set +e
            {quoted} -netdev tap,id=net0,ifname=tap0,script=no,downscript=no \\
                -device virtio-net-pci,netdev=net0,romfile=
            """)

    def start_qemu(self, qemu_args):
        """Starts QEMU inside the namespace and returns its process (the namespace's shell);
        `end` kills it with the servers."""
        script = self.state / "netns.sh"
        script.write_text(self.script(qemu_args))
        # A fresh process group, so a time-out ends the servers with QEMU.
        # As root a bare network namespace will do; otherwise a user namespace maps us to root.
        isolate = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
        return subprocess.Popen([*isolate, "--kill-child", "sh", str(script)],
                                stdout=open(self.state / "netns.out", "wb"), stderr=subprocess.STDOUT,
                                start_new_session=True)

    @staticmethod
    def end(process):
        # The group is the one start_qemu started: QEMU and its servers, nothing else.
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()

    def run_qemu(self, qemu_args, timeout=None):
        """Runs QEMU to its end inside the namespace (without a timeout, until Ctrl-C); the
        servers end with it."""
        process = self.start_qemu(qemu_args)
        try:
            return process.wait(timeout)
        except (subprocess.TimeoutExpired, KeyboardInterrupt):
            self.end(process)
            raise
