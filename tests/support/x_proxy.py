"""An X connection relayed through a TCP proxy of the test's own, which can hold each
chunk for a while in each direction (a slow remote display), cut the connection once
the X server has sent a given number of chunks (a link that fails during start), or
send the client an X error as if from the server; and count the round trips the client
waited for.

    with XProxy(x_socket, delay=0.05) as proxy:
        env["DISPLAY"] = proxy.display   # 127.0.0.1:N
        ...
        proxy.waits   # the client's round trips so far: the requests each waited on
"""

import queue
import socket
import threading
import time

FIRST_DISPLAY = 100  # TCP display numbers tried: 6100 and up
LAST_DISPLAY = 400


def listen_on_free_display():
    """A listening socket on 127.0.0.1, port 6000 + N for the first free N; and N."""
    for number in range(FIRST_DISPLAY, LAST_DISPLAY):
        listener = socket.socket()
        try:
            listener.bind(("127.0.0.1", 6000 + number))
        except OSError:
            listener.close()
            continue
        listener.listen(8)
        return listener, number
    raise RuntimeError("no free display number for the proxy")


class ServerStream:
    """What the X server has sent on a connection so far, read packet by packet: feed
    gives each whole packet with its sequence number (None for the setup reply and for
    KeymapNotify, which carry none); last_sequence is the last one passed on."""

    def __init__(self):
        self.pending = b""
        self.setup_done = False
        self.last_sequence = None

    def feed(self, chunk):
        self.pending += chunk
        packets = []
        while True:
            sequence = None
            if not self.setup_done:
                if len(self.pending) < 8:
                    return packets
                size = 8 + 4 * int.from_bytes(self.pending[6:8], "little")
                if len(self.pending) < size:
                    return packets
                self.setup_done = True
            else:
                if len(self.pending) < 32:
                    return packets
                kind = self.pending[0] & 0x7F
                size = 32
                if kind in (1, 35):  # a reply, a generic event: longer by their length
                    size += 4 * int.from_bytes(self.pending[4:8], "little")
                if len(self.pending) < size:
                    return packets
                if kind != 11:  # a KeymapNotify event carries no sequence number
                    sequence = int.from_bytes(self.pending[2:4], "little")
            packets.append((self.pending[:size], sequence))
            self.pending = self.pending[size:]


def after(sequence, other):
    """Whether sequence comes after other, in 16-bit sequence numbers."""
    return 0 < ((sequence - other) & 0xFFFF) < 0x8000


class ClientStream:
    """What the client has sent on a connection so far, read request by request: feed
    gives the sequence number and major opcode of each request it completes."""

    def __init__(self):
        self.pending = b""
        self.setup_done = False
        self.sequence = 0

    def feed(self, chunk):
        self.pending += chunk
        requests = []
        while True:
            if not self.setup_done:
                if len(self.pending) < 12:
                    return requests
                name = int.from_bytes(self.pending[6:8], "little")
                data = int.from_bytes(self.pending[8:10], "little")
                size = 12 + -(-name // 4) * 4 + -(-data // 4) * 4
                if len(self.pending) < size:
                    return requests
                self.setup_done = True
            else:
                if len(self.pending) < 4:
                    return requests
                size = 4 * int.from_bytes(self.pending[2:4], "little")
                if size == 0:  # BIG-REQUESTS: the length follows
                    if len(self.pending) < 8:
                        return requests
                    size = 4 * int.from_bytes(self.pending[4:8], "little")
                if len(self.pending) < size:
                    return requests
                self.sequence = (self.sequence + 1) & 0xFFFF
                requests.append((self.sequence, self.pending[0]))
            self.pending = self.pending[size:]


def x_error(sequence, code, major):
    """An X error packet for the request of that sequence number (little-endian)."""
    return (bytes([0, code]) + sequence.to_bytes(2, "little") + bytes(4) + bytes(2)
            + bytes([major]) + bytes(21))


class XProxy:
    """Relays every connection to 127.0.0.1:N to the X server's socket x_socket. Each
    chunk is held delay seconds each way. With cut_after, each connection is cut (both
    ends closed) once the server's cut_after-th chunk has been passed on; server_reads
    counts the chunks the server sent on the last connection.

    With a delay, waits lists the round trips that the clients waited for, in order: a
    client that sends again only after a reply (or an error) reached it, and sent
    nothing for at least WAIT_SHARE of a round trip before, waited for that answer. Each
    entry is the major opcodes of the requests the client sent last before it waited
    (the request it waited on is among them), and waited_on the number of each one's
    connection, from 0 in the order they were opened. A client busy computing just as
    an unwaited answer comes may be counted once too often: a figure with some slack,
    not a timing."""

    WAIT_SHARE = 0.75

    def __init__(self, x_socket, delay=0.0, cut_after=None):
        self.x_socket = x_socket
        self.delay = delay
        self.cut_after = cut_after
        self.server_reads = 0
        self.listener, number = listen_on_free_display()
        self.display = f"127.0.0.1:{number}"
        self.open = []
        self.streams = {}  # the client's socket: what its server sent, and a lock
        self.requests = {}  # the server's socket: what its client sent
        self.refusal = None  # (code, major opcode) to refuse
        self.due = {}  # the client's socket: the sequence number to refuse
        self.refused = False
        self.waits = []
        self.waited_on = []  # for each of waits, the connection's number, from 0 in order
        self.answered = {}  # the client's socket: a reply or error reached it since it sent

    def __enter__(self):
        threading.Thread(target=self.accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        for connection in self.open:
            self.close(connection)

    @staticmethod
    def close(connection):
        for end in connection:
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.x_socket)
            connection = (client, server)
            self.open.append(connection)
            self.streams[client] = (ServerStream(), threading.Lock())
            self.requests[server] = (ClientStream(), client)
            self.server_reads = 0
            number = len(self.open) - 1
            threading.Thread(target=self.relay,
                             args=(client, server, connection, False, number),
                             daemon=True).start()
            threading.Thread(target=self.relay, args=(server, client, connection, True, number),
                             daemon=True).start()

    def relay(self, source, sink, connection, from_server, number):
        held = queue.Queue()
        sender = threading.Thread(target=self.send, args=(held, sink, connection, from_server),
                                  daemon=True)
        sender.start()
        sent = ClientStream()  # what the client sent, read as it arrives
        last, last_majors = None, []
        while True:
            try:
                chunk = source.recv(65536)
            except OSError:
                chunk = b""
            now = time.monotonic()
            held.put((now + self.delay, chunk))
            if not chunk:
                return
            if from_server or not self.delay:
                continue
            if last is not None and self.answered.get(source) and \
                    now - last >= self.WAIT_SHARE * 2 * self.delay:
                self.waits.append(last_majors)
                self.waited_on.append(number)
            self.answered[source] = False
            majors = [major for _, major in sent.feed(chunk)]
            if majors:
                last, last_majors = now, majors

    def send(self, held, sink, connection, from_server):
        while True:
            due, chunk = held.get()
            time.sleep(max(0.0, due - time.monotonic()))
            if not chunk:
                self.close(connection)
                return
            try:
                if from_server:
                    stream, lock = self.streams[sink]
                    with lock:
                        for packet, sequence in stream.feed(chunk):
                            if sequence is not None:
                                self.refuse_pending(sink, before=sequence)
                            sink.sendall(packet)
                            if sequence is not None:
                                stream.last_sequence = sequence
                                if packet[0] in (0, 1):  # an error, a reply
                                    self.answered[sink] = True
                else:
                    sink.sendall(chunk)
                    requests, client = self.requests[sink]
                    for sequence, major in requests.feed(chunk):
                        if self.refusal and major == self.refusal[1] and client not in self.due:
                            with self.streams[client][1]:
                                self.due[client] = sequence
                                self.refuse_pending(client)
            except OSError:
                return
            if from_server:
                self.server_reads += 1
                if self.cut_after is not None and self.server_reads >= self.cut_after:
                    self.close(connection)
                    return

    def refuse(self, code, major):
        """From now on, the first request with that major opcode on a connection is
        answered with an X error of that code, as if the server had refused it (the
        server still carries it out), once the server has answered every request before."""
        self.refusal = (code, major)

    def refuse_pending(self, client, before=None):
        """Sends the refusal due on the connection where it can go, between the server's
        packets: right before the first with a later sequence number (before: that
        packet's), or at once where the server has answered everything up to it and is
        not in the middle of a packet. Call with the connection's lock."""
        stream, _ = self.streams[client]
        due = self.due.get(client)
        if due is None:
            return
        if before is not None:
            if not after(before, due):
                return
        elif stream.pending or stream.last_sequence is None or \
                after(stream.last_sequence, due) or after(due, (stream.last_sequence + 1) & 0xFFFF):
            return
        client.sendall(x_error(due, self.refusal[0], self.refusal[1]))
        self.due[client] = None
        self.refused = True

    def send_error(self, code, major):
        """An X error for the last request the server answered, on every open
        connection, between the server's packets, as if the server had sent it; how many
        connections it was sent on (none while each is in the middle of a packet)."""
        sent = 0
        for client, _ in self.open:
            stream, lock = self.streams[client]
            with lock:
                if client.fileno() < 0 or stream.last_sequence is None or stream.pending:
                    continue  # closed, or in the middle of a packet
                try:
                    client.sendall(x_error(stream.last_sequence, code, major))
                    sent += 1
                except OSError:
                    pass
        return sent
