"""A deflate encoder for pieces that are each inflated on their own: every
piece is one dynamic Huffman block that refers to nothing before it, and
every block carries the same Huffman code (built from all the pieces), so
its header is the same bytes each time. A reader can then build the code's
tables once and keep them for every piece; any other inflater reads the
stream as an ordinary one. After each piece an empty stored block brings the
stream to a byte boundary, where the next piece starts.

Standard library only; the output depends on the input alone.
"""
import heapq

# Lengths 3..258 and distances 1..32768: (code, extra bits, base).
_LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131,
                163, 195, 227, 258]
_LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
_DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049,
              3073, 4097, 6145, 8193, 12289, 16385, 24577]
_DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13]
_CL_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
MIN_MATCH, MAX_MATCH = 3, 258


def _length_code(n):
    for i in range(len(_LENGTH_BASE) - 1, -1, -1):
        if n >= _LENGTH_BASE[i]:
            return i
    raise ValueError(n)


def _dist_code(d):
    for i in range(len(_DIST_BASE) - 1, -1, -1):
        if d >= _DIST_BASE[i]:
            return i
    raise ValueError(d)


# What a reader pays for a symbol, roughly (instructions): a literal, a
# match, and each byte a match copies. The parse minimises their sum, not
# the bits: the pieces are read far more often than they are stored.
_LITERAL_COST, _MATCH_COST, _COPY_COST = 20, 45, 4


def _parse(data):
    """LZ77 within data alone: a list of literals (ints) and (length,
    distance) pairs, the cheapest to inflate (at each position the longest
    match, nearest first, or any shorter part of it)."""
    n = len(data)
    heads = {}
    best = [(0, 0)] * n
    for i in range(n):
        if i + MIN_MATCH <= n:
            key = data[i:i + 3]
            limit = min(MAX_MATCH, n - i)
            best_len, best_dist = 0, 0
            for j in reversed(heads.get(key, ())):
                k = 0
                while k < limit and data[j + k] == data[i + k]:
                    k += 1
                if k > best_len:
                    best_len, best_dist = k, i - j
                    if k == limit:
                        break
            best[i] = (best_len, best_dist)
            heads.setdefault(key, []).append(i)
    cost = [0] * (n + 1)
    step = [0] * n
    for i in range(n - 1, -1, -1):
        c, s = _LITERAL_COST + cost[i + 1], 1
        m = best[i][0]
        for length in range(MIN_MATCH, m + 1):
            v = _MATCH_COST + _COPY_COST * length + cost[i + length]
            if v < c:
                c, s = v, length
        cost[i], step[i] = c, s
    out = []
    i = 0
    while i < n:
        if step[i] == 1:
            out.append(data[i])
            i += 1
        else:
            out.append((step[i], best[i][1]))
            i += step[i]
    return out


def _huffman_lengths(freqs, limit):
    """Code lengths of at most limit bits for the symbols with a count; the
    counts are halved until the code fits."""
    freqs = list(freqs)
    while True:
        used = [(f, s) for s, f in enumerate(freqs) if f > 0]
        lengths = [0] * len(freqs)
        if len(used) == 1:
            lengths[used[0][1]] = 1
            return lengths
        heap = [(f, k, (s,)) for k, (f, s) in enumerate(used)]
        heapq.heapify(heap)
        order = len(heap)
        while len(heap) > 1:
            f1, _, a = heapq.heappop(heap)
            f2, _, b = heapq.heappop(heap)
            for s in a + b:
                lengths[s] += 1
            heapq.heappush(heap, (f1 + f2, order, a + b))
            order += 1
        if max(lengths) <= limit:
            return lengths
        freqs = [(f + 1) // 2 if f > 0 else 0 for f in freqs]


def _codes(lengths):
    """Canonical codes, bit-reversed for LSB-first output."""
    max_len = max(lengths)
    count = [0] * (max_len + 1)
    for n in lengths:
        if n:
            count[n] += 1
    code, nxt = 0, [0] * (max_len + 2)
    for n in range(1, max_len + 1):
        code = (code + count[n - 1]) << 1 if n > 1 else 0
        nxt[n] = code
    out = [0] * len(lengths)
    for s, n in enumerate(lengths):
        if n:
            c = nxt[n]
            nxt[n] += 1
            out[s] = int(format(c, "0%db" % n)[::-1], 2)
    return out


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def align(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = 0
        self.n = 0


def _rle_lengths(lengths):
    """Code lengths as code-length symbols (0-18) with their extra bits."""
    out = []
    i = 0
    while i < len(lengths):
        v = lengths[i]
        run = 1
        while i + run < len(lengths) and lengths[i + run] == v:
            run += 1
        if v == 0 and run >= 3:
            n = min(run, 138)
            out.append((17, n - 3, 3) if n <= 10 else (18, n - 11, 7))
            i += n
            continue
        if v != 0 and run >= 4:
            out.append((v, 0, 0))
            n = min(run - 1, 6)
            out.append((16, n - 3, 2))
            i += 1 + n
            continue
        out.append((v, 0, 0))
        i += 1
    return out


def encode(pieces, lit_limit=15, dist_limit=15):
    """The raw deflate stream of pieces (bytes each) and the byte offset at
    which each piece's block starts in it."""
    parsed = [_parse(bytes(p)) for p in pieces]
    lit = [0] * 286
    dist = [0] * 30
    for items in parsed:
        for it in items:
            if isinstance(it, int):
                lit[it] += 1
            else:
                lit[257 + _length_code(it[0])] += 1
                dist[_dist_code(it[1])] += 1
        lit[256] += 1
    if not any(dist):
        dist[0] = 1
    lit_len = _huffman_lengths(lit, lit_limit)
    dist_len = _huffman_lengths(dist, dist_limit)
    # Every distance code gets a length of its own so the code is complete
    # where it can be (a lone code stays a single one-bit code).
    hlit = max(257, max(s for s, n in enumerate(lit_len) if n) + 1)
    hdist = max(1, max(s for s, n in enumerate(dist_len) if n) + 1)
    lengths = lit_len[:hlit] + dist_len[:hdist]
    rle = _rle_lengths(lengths)
    cl_freq = [0] * 19
    for sym, _, _ in rle:
        cl_freq[sym] += 1
    cl_len = _huffman_lengths(cl_freq, 7)
    hclen = 19
    while hclen > 4 and cl_len[_CL_ORDER[hclen - 1]] == 0:
        hclen -= 1
    lit_code, dist_code, cl_code = _codes(lit_len), _codes(dist_len), _codes(cl_len)

    header = _Bits()
    header.put(0, 1)  # not the last block
    header.put(2, 2)  # dynamic Huffman
    header.put(hlit - 257, 5)
    header.put(hdist - 1, 5)
    header.put(hclen - 4, 4)
    for k in range(hclen):
        header.put(cl_len[_CL_ORDER[k]], 3)
    for sym, extra, nbits in rle:
        header.put(cl_code[sym], cl_len[sym])
        if nbits:
            header.put(extra, nbits)

    bits = _Bits()
    offsets = []
    for items in parsed:
        offsets.append(len(bits.out))
        # The header again, bit for bit (it starts on a byte boundary).
        for b in header.out:
            bits.put(b, 8)
        bits.put(header.acc, header.n)
        for it in items:
            if isinstance(it, int):
                bits.put(lit_code[it], lit_len[it])
                continue
            n, d = it
            c = _length_code(n)
            bits.put(lit_code[257 + c], lit_len[257 + c])
            if _LENGTH_EXTRA[c]:
                bits.put(n - _LENGTH_BASE[c], _LENGTH_EXTRA[c])
            c = _dist_code(d)
            bits.put(dist_code[c], dist_len[c])
            if _DIST_EXTRA[c]:
                bits.put(d - _DIST_BASE[c], _DIST_EXTRA[c])
        bits.put(lit_code[256], lit_len[256])
        # An empty stored block: the next piece starts on a byte.
        bits.put(0, 3)
        bits.align()
        bits.out += b"\x00\x00\xff\xff"
    # The last block: an empty fixed one (its end-of-block code is 7 zeros).
    bits.put(1, 1)
    bits.put(1, 2)
    bits.put(0, 7)
    bits.align()
    return bytes(bits.out), offsets
