#!/usr/bin/env python3
"""Writes src/show/CueTables.cpp: the soundtrack's cue times as literal data.

The times that the show's scripts fix (first and last values, listed beginnings and endings, the
drum rolls made by rule, the timeline times) are kept exactly; the rest of each table is laid on
a tempo grid per part, with the flams of 20 to 30 ms that the drums play, and chosen so that two
different cue times of one part are either equal or at least MIN_GAP ms apart (each must be heard
as its own hit). Run once by hand when the tables change; the build uses the committed output.

    python3 tools/cuegen/make_cue_tables.py > src/show/CueTables.cpp
"""
import sys

MIN_GAP = 10  # ms between two distinct hits of one part


def mix(x):
    """A small integer hash so that ornaments spread evenly instead of piling up at the start."""
    x = (x * 2654435761) & 0xFFFFFFFF
    x ^= x >> 15
    x = (x * 2246822519) & 0xFFFFFFFF
    x ^= x >> 13
    return x


class PartEvents:
    """Every hit of one part so far, to keep distinct hits apart."""

    def __init__(self):
        self.times = set()

    def fits_fast(self, t):
        if t in self.times:
            return True
        for d in range(1, MIN_GAP):
            if (t - d) in self.times or (t + d) in self.times:
                return False
        return True

    def add(self, ts):
        self.times.update(ts)


def fill(name, count, fixed, spans, grid0, step, offsets, events, allow_equal_self=False, clusters=False):
    """Returns `count` ascending times: all of `fixed` plus grid hits inside the open `spans`.

    Grid slot k lies at grid0 + k * step; each slot may carry the hits grid0 + k*step + offsets[j].
    Hits are taken ornament by ornament (every slot's main hit first, then the first flam on the
    strongest beats, ...), ties broken by a hash, until the count is reached. With `clusters` the
    strongest slots are filled with all their flams first instead, giving bursts of close hits.
    """
    chosen = list(fixed)
    own = set(fixed)
    need = count - len(chosen)
    cands = []
    for lo, hi in spans:
        k0 = int((lo - grid0) // step) - 1
        k1 = int((hi - grid0) // step) + 2
        for k in range(k0, k1):
            base = grid0 + k * step
            # Metric weight of the slot in a 16-slot bar: 0 downbeat ... 4 weakest.
            pos = k % 16
            level = 0 if pos == 0 else 1 if pos % 8 == 0 else 2 if pos % 4 == 0 else 3 if pos % 2 == 0 else 4
            for j, off in enumerate(offsets):
                t = int(round(base + off))
                if lo < t < hi:
                    key = (level, mix(k), j) if clusters else (j, level if j else 0, mix(t * 31 + j))
                    cands.append((key, t))
    cands.sort()
    for _, t in cands:
        if need == 0:
            break
        if t in own and not allow_equal_self:
            continue
        if not events.fits_fast(t):
            continue
        # Within its own table a hit must also keep its distance (or repeat where allowed).
        if any((t + d) in own or (t - d) in own for d in range(1, MIN_GAP)):
            continue
        chosen.append(t)
        own.add(t)
        events.add([t])
        need -= 1
    if need:
        sys.exit(f"{name}: {need} times short")
    chosen.sort()
    assert len(chosen) == count
    return chosen


def check_gaps(times):
    ts = sorted(set(times))
    bad = [(a, b) for a, b in zip(ts, ts[1:]) if b - a < MIN_GAP]
    return bad


# ---------------------------------------------------------------- clouds part (120 BPM from 301 ms)
CLOUDS_GRID0, CLOUDS_16TH = 301.0, 125.0

clouds_accents = sorted(set([
    0,
    23095, 23556, 23576, 23596, 24227, 24247, 24968, 25178, 25579, 25599, 26740, 26951, 26971, 27572,
    27602, 28323, 28343, 28723, 28823, 28853, 28944, 28974, 29104,
    14442, 16312, 16439, 38440, 40315,
    16312, 32298, 38318,
    69566, 69694, 69810, 69938, 70053,
    301, 14274, 14570, 40314, 40315,
    301, 8301, 14174, 14274, 22186, 30303, 40309, 46184, 54311, 64319,
    301, 3433, 3559, 3683, 3810, 3953, 6315, 8301, 14274, 24299, 32298, 35561, 36292, 38301, 40309,
    48309, 48425, 48564, 56331, 66250, 69566, 69694, 69810, 69938, 70054, 72063, 72318,
    12329, 20282,
    32298, 38301,
    91000,
    44700, 53000, 64000,   # cloud releases
    45000, 46000, 49000,   # swarms set off
]))

blob_begin = [25, 50, 75, 100, 150, 175, 200, 225, 250, 275, 300, 600, 761, 821, 821, 831]
blob_end = [20550, 20570, 20600, 20620, 20650]
grass_run1_begin = [16726, 16846, 16936, 16956, 17097, 17117, 17567, 17587, 17607, 18078, 18308, 18328]
grass_run1_last = 23065
grass_run2 = (29564, 34472)
grass_run3_first = 45588
grass_run3_end = [79556, 79586, 79606, 80307, 80347]

clouds = PartEvents()
clouds.add(clouds_accents)
clouds.add(blob_begin + blob_end)
clouds.add(grass_run1_begin + [grass_run1_last] + list(grass_run2) + [grass_run3_first] + grass_run3_end)

# The blob's beats: a running ratchet on the 32nd notes, flams of 20 and 40 ms on the strong ones.
blob = fill("blobBeats", 688, blob_begin + blob_end, [(831, 20550)], CLOUDS_GRID0, CLOUDS_16TH / 2,
            [0, 20, 40], clouds)
# The grass: snare hits on the 8th notes, doubled and tripled 20 ms apart.
grass1 = fill("grass run 1", 50, grass_run1_begin + [grass_run1_last], [(18328, 23065)],
              CLOUDS_GRID0, CLOUDS_16TH * 2, [0, 20, 40], clouds)
grass2 = fill("grass run 2", 37, list(grass_run2), [grass_run2], CLOUDS_GRID0, CLOUDS_16TH * 2, [0, 20, 40], clouds)
grass3 = fill("grass run 3", 100, [grass_run3_first] + grass_run3_end, [(45588, 79556)],
              CLOUDS_GRID0, CLOUDS_16TH * 4, [0, 20, 40, 250, 270], clouds)
grass = grass1 + grass2 + grass3

# ---------------------------------------------------------------- boxes part (125 BPM from 0)
boxes_accents = sorted(set([0, 23584, 25971, 969, 928, 1011, 2821]))

# ---------------------------------------------------------------- tiles part (125 BPM from 11 ms)
TILES_GRID0, TILES_16TH = 11.0, 120.0

tiles_accents = sorted(set([
    11, 75, 156, 220, 281, 348, 412, 476, 539, 606, 49052, 54273, 54447, 54532, 54619, 76001, 76097,
    1477, 2475, 2600, 4481, 4600, 9845, 10475, 12460, 19818, 20062, 34118, 34243, 34356, 34475, 36336,
    36501, 42747, 47548, 54273, 54447, 54532, 54619,
    8478, 12109, 14727, 15127, 15455, 15600, 15743, 16047, 17786, 17928, 17946, 17986, 18076, 18105,
    18271, 18462, 25385, 26697, 27086, 27373, 28824, 28934, 29834, 32156,
    16692, 17008, 17345, 17592, 19020, 20302, 20593, 20929, 21342, 23083, 23388, 23661, 24769, 30188,
    30923, 31114, 31767, 32728, 33227, 33381, 33526, 33866,
    22293, 24369,
    80000, 95000,          # the ants come in
]))

walld_begin = [40077, 40107, 40148, 40308, 40428, 40468]
walld_end = [52295, 52415, 52455, 52485]
walle_begin = [50432, 50482, 50763, 51784, 51804, 52085]
walle_end = [99753, 99773, 99803, 99823]
bars_begin = [55370, 55600, 55640, 55670, 55780, 55811]
bars_run1_last = 71323
bars_run2 = (78784, 83230)
rolls = sorted([base + 70 * i + d for i in range(8)
                for base, ds in ((70552, (0, 20, 50)), (81578, (0, 20, 50)), (82249, (0, 30, 50)))
                for d in ds])
assert len(rolls) == 72

tiles = PartEvents()
tiles.add(tiles_accents)
tiles.add(walld_begin + walld_end + walle_begin + walle_end + bars_begin + [bars_run1_last] + list(bars_run2) + rolls)

walld = fill("wallDStarts", 144, walld_begin + walld_end, [(40468, 52295)], TILES_GRID0, TILES_16TH,
             [0, 30, 60, 90], tiles, clusters=True)
roll1 = [t for t in rolls if t < 75000]
roll23 = [t for t in rolls if t > 75000]
bars1 = fill("bars run 1", 284, bars_begin + [bars_run1_last] + roll1, [(55811, 70552 - 5), (71092 + 5, 71323)],
             TILES_GRID0, TILES_16TH, [0, 20, 50, 70, 90], tiles)
bars2 = fill("bars run 2", 131, list(bars_run2) + roll23,
             [(78784, 81578 - 5), (82118 + 5, 82249 - 5), (82789 + 5, 83230)],
             TILES_GRID0, TILES_16TH, [0, 20, 50, 70, 90], tiles)
bars = bars1 + bars2
walle = fill("wallEMixed", 1360, walle_begin + walle_end, [(52085, 99753)], TILES_GRID0, TILES_16TH,
             [0, 20, 50, 70, 90], tiles)

finale_accents = [0, 7290, 9473]

# ---------------------------------------------------------------- checks
assert blob[:16] == blob_begin and blob[-5:] == blob_end and len(blob) == 688
assert grass[:12] == grass_run1_begin and grass[-5:] == grass_run3_end and len(grass) == 187
assert grass1[-1] == 23065 and grass2[0] == 29564 and grass2[-1] == 34472 and grass3[0] == 45588
assert bars[:6] == bars_begin and bars1[-1] == 71323 and bars2[0] == 78784 and bars2[-1] == 83230
assert set(rolls) <= set(bars)
assert walld[:6] == walld_begin and walld[-4:] == walld_end
assert walle[:6] == walle_begin and walle[-4:] == walle_end
for name, arr in (("grass", grass), ("bars", bars), ("walld", walld), ("walle", walle)):
    assert all(a < b for a, b in zip(arr, arr[1:])), name
assert all(a <= b for a, b in zip(blob, blob[1:]))

for label, ev in (("clouds", clouds_accents + blob + grass), ("boxes", boxes_accents),
                  ("tiles", tiles_accents + walld + walle + bars), ("finale", finale_accents)):
    bad = check_gaps(ev)
    if bad:
        print(f"// note: {label} has given times closer than {MIN_GAP} ms: {bad}", file=sys.stderr)


# ---------------------------------------------------------------- output
def emit(out, decl, values, per_line=12):
    out.append(f"{decl} = {{")
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    out.append("")


out = [
    "// Generated by tools/cuegen/make_cue_tables.py; edit the generator, not the numbers.",
    "// The soundtrack is synthesized from these same tables, so every time here is a hit in the music.",
    '#include "show/CueTables.h"',
    "",
    "namespace cues {",
    "",
]
emit(out, "const int32_t blobBeats[688]", blob)
emit(out, "const int32_t grassHits[187]", grass)
emit(out, "const int32_t barTimes[415]", bars)
emit(out, "const int32_t wallDStarts[144]", walld)
emit(out, "const int32_t wallEMixed[1360]", walle)
emit(out, f"const int32_t cloudsPartAccents[{len(clouds_accents)}]", clouds_accents)
emit(out, f"const int32_t boxesPartAccents[{len(boxes_accents)}]", boxes_accents)
emit(out, f"const int32_t tilesPartAccents[{len(tiles_accents)}]", tiles_accents)
emit(out, f"const int32_t finalePartAccents[{len(finale_accents)}]", finale_accents)
out.append("}  // namespace cues")
print("\n".join(out))
print(f"// counts: clouds {len(clouds_accents)} boxes {len(boxes_accents)} tiles {len(tiles_accents)} "
      f"finale {len(finale_accents)}", file=sys.stderr)
