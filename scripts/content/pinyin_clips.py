"""The sound bank's pinyin unit clips: one eSpeak NG Mandarin render per cell of the App's
pinyin chart, spoken from the cell's example syllable in its own tone (a tone unit in its tone,
the neutral tone as tone 5), 16 kHz mono WAV under sounds/pinyin/.

The chart comes from the reference tool ("--pinyin-chart"), so the clips follow the App's own
table; eSpeak NG reads pinyin with tone numbers through its Latin-as-pinyin Mandarin voice.
"""

import json
import os
import re
import subprocess
import unicodedata

from parallel import parallel_map, scratch

PINYIN_VOICE = "cmn-latn-pinyin"
MAX_SYLLABLE_SECONDS = 1.2
PAD_SECONDS = 0.02
MIN_PEAK = 0.3

# Combining tone marks of pinyin and their tone numbers.
TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}


def numbered_syllable(example):
    """"zhī" -> "zhi1", "lǜ" -> "lü4", "ma" -> "ma5": the toneless syllable and its tone."""
    tone = 5
    letters = []
    for c in unicodedata.normalize("NFD", example.strip().lower()):
        if c in TONE_MARKS:
            tone = TONE_MARKS[c]
        else:
            letters.append(c)
    return unicodedata.normalize("NFC", "".join(letters)) + str(tone)


def clip_file(unit):
    if re.match(r"^[a-z0-9_]+$", unit):
        return unit + ".wav"
    return "-".join("%04x" % ord(c) for c in unit) + ".wav"


def render_syllable(text, target, work, level):
    raw = scratch(work, "pinyin-raw.wav")
    subprocess.run(["espeak-ng", "-s", "110", "-v", PINYIN_VOICE, "-w", raw, text], check=True, capture_output=True)
    # As the phoneme clips: -3 dBFS, silence trimmed at both ends, soft edges, 16 kHz, short
    # pads, no dither, so the bytes repeat.
    subprocess.run(["sox", "-R", "-D", "-V1", raw, "-b", "16", "-c", "1", target, "gain", "-n", "-3",
                    "silence", "1", "0.005", "1%", "reverse", "silence", "1", "0.005", "1%", "reverse",
                    "trim", "0", str(MAX_SYLLABLE_SECONDS), "fade", "h", "0.005", "-0", "0.04",
                    "rate", "-v", "16k", "pad", str(PAD_SECONDS), str(PAD_SECONDS)],
                   check=True, capture_output=True)
    _, peak = level(target)
    return peak >= MIN_PEAK


def build_pinyin_clips(out, reference_tool, work, written, level, fail):
    """Renders every chart unit's clip; answers the manifest's "pinyin" list."""
    try:
        cells = json.loads(subprocess.run([reference_tool, "--pinyin-chart"], check=True,
                                          capture_output=True).stdout)
    except (OSError, subprocess.CalledProcessError, ValueError) as e:
        fail("the reference tool's pinyin chart failed: %s" % e)
    os.makedirs(os.path.join(out, "sounds", "pinyin"), exist_ok=True)

    def rendered(cell):
        text = numbered_syllable(cell["example"])
        try:
            return render_syllable(text, os.path.join(out, "sounds/pinyin/%s" % clip_file(cell["unit"])), work, level)
        except (OSError, subprocess.CalledProcessError) as e:
            fail("rendering %s failed: %s" % (text, e))

    units = []
    for cell, audible in zip(cells, parallel_map(rendered, cells)):
        text = numbered_syllable(cell["example"])
        relative = "sounds/pinyin/%s" % clip_file(cell["unit"])
        target = os.path.join(out, relative)
        if not audible:
            os.remove(target)
            continue
        written.append(relative)
        units.append({"unit": cell["unit"], "asset": "assets/" + relative, "espeak": text})
    return units
