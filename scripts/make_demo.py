#!/usr/bin/env python3
"""Makes the demo songs in resources/demo/ from the tables below.

Music and words come from one table per song, so the lyric timing and the
notes cannot drift apart: each note carries the piece of text sung on it.
The MIDI files are written here byte by byte (standard library only); four
of the songs are then rendered to Ogg Vorbis and MP3 with GStreamer's software
synthesiser, and the pictures and the 64 px icon are drawn with ImageMagick.
The karaoke MIDI song (.kar) carries its words in text events and has no
lyrics file; Morning Train's words are a line-timed lyrics file (.lrc) with
a time on every word, as lyrics editors write them. Blue Kite's words are
pictures: a CD+G subcode stream (.cdg) beside its MP3, drawn here tile by
tile in a font rendered by ImageMagick and wiped in time with the notes.

The results are committed, so nobody needs to run this to try the saver.
Needs, for the audio and picture steps: gst-launch-1.0 with midiparse,
fluiddec, vorbisenc, lamemp3enc and xingmux; ImageMagick's convert (also for
the .cdg) with the Liberation fonts; iconv; gdk-pixbuf-thumbnailer for the
icon (ImageMagick cannot read SVG without rsvg-convert).

    scripts/make_demo.py [--out resources/demo] [--work build/demo-src]
                         [--song STEM ...] [--skip-audio] [--skip-images]
                         [--skip-icon]

Ogg Vorbis files come out different on every run (the stream's serial number
is random), so re-render a song only when its table changed: --song picks it
and writes that song's files alone. The .cdg comes out the same every run.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = 480  # per quarter note

# ---------------------------------------------------------------- the songs

NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def Pitch(name):
    """'C4' -> 60, 'G#4' -> 68, 'Bb3' -> 58."""
    letter, rest = name[0], name[1:]
    semis = NOTE_BASE[letter]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + semis


# Triads as pitch classes from the root; the bass plays the root.
CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}


def ChordRoot(symbol):
    root = symbol[0]
    rest = symbol[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    return root, CHORD_SHAPES[rest]


@dataclass
class Line:
    chords: list  # one chord per bar
    # "text/NOTE/beats" tokens; "_" stands for a leading space of the text.
    notes: str
    colour: str = ""  # a "#RRGGBB" for the line's colour tag
    prefix: str = ""  # tags without timing put in front (the wait style)
    # Words wiped in the beat before the first note, such as a section name
    # (the lrc style); the line before must leave that beat free.
    lead: str = ""


@dataclass
class Song:
    stem: str
    title: str
    tempo: int  # quarter notes per minute
    render: str  # "" keeps the MIDI file, else "ogg" or "mp3"
    # "karaoke", "time" or "wait": our own lyrics file in that style; "kar":
    # the words inside the MIDI file; "lrc": a line-timed file with word times;
    # "cdg": the words as pictures in a subcode packet stream
    style: str
    encoding: str  # "utf-8", "cp932" or "ascii"
    melody_program: int
    chord_program: int
    bass_program: int
    groove: str  # "pop", "ballad" or "bounce"
    intro: list
    lines: list
    outro: list
    header: list = field(default_factory=list)  # lines put before the lyrics
    beats_per_line: int = 8
    tempo_changes: list = field(default_factory=list)  # (beat, quarter notes per minute)
    pages: list = field(default_factory=list)  # lines on each screen of a picture song


SONGS = [
    Song(
        stem="01-starlight-walk",
        title="Starlight Walk / 星のさんぽ",
        tempo=120,
        render="ogg",
        style="karaoke",
        encoding="utf-8",
        melody_program=73,  # flute
        chord_program=89,  # warm pad
        bass_program=33,  # finger bass
        groove="pop",
        header=["// Starlight Walk: words and music made for the QUIB demo", "@TimeRatio=1.0"],
        intro=["C", "G"],
        lines=[
            Line(["C", "Am"], "Walk/E4/1 ing/G4/1 _un/A4/1 der/G4/1 _star/E4/1.5 light/D4/1.5"),
            Line(["F", "G"], "星/F4/1 の/A4/1 み/C5/1 ち/A4/.5 を/G4/.5 ゆ/F4/1 こ/E4/1 う/D4/1.5",
                 colour="#80D0FF"),
            Line(["C", "Am"], "Ev/E4/.5 ery/E4/.5 _lit/G4/.5 tle/G4/.5 _light/C5/1 _says/B4/1 _hel/A4/1 lo/G4/2"),
            Line(["F", "G"], "き/A4/.5 ら/G4/.5 き/A4/.5 ら/G4/.5 ひ/F4/1 か/E4/1 る/D4/1 よ/G4/2",
                 colour="#80D0FF"),
            Line(["F", "G"], "Hold/F4/1 _my/A4/1 _hand/C5/1 _and/A4/.5 _sing/G4/.5 _a/E4/.5 long/G4/2.5"),
            Line(["Em", "Am"], "ふ/E4/.5 た/G4/.5 り/B4/1 で/A4/1 う/G4/.5 た/A4/.5 お/C5/1 う/A4/2",
                 colour="#FFB0E0"),
            Line(["F", "G"], "Till/C5/1 _the/B4/1 _mor/A4/1.5 ning/G4/.5 _comes/A4/3"),
            Line(["C", "C"], "ま/G4/.5 た/E4/.5 あ/G4/1 し/A4/1 た/D4/1 ね/C4/3", colour="#FFE080"),
        ],
        outro=["F", "C"],
    ),
    Song(
        stem="02-rain-song",
        title="Rain Song / 雨のうた",
        tempo=100,
        render="mp3",
        style="time",
        encoding="cp932",
        melody_program=0,  # piano
        chord_program=48,  # strings
        bass_program=32,  # acoustic bass
        groove="ballad",
        header=["// Rain Song: words and music made for the QUIB demo (Shift-JIS)"],
        intro=["Am", "F"],
        lines=[
            Line(["Am", "F"], "窓/A4/1 を/C5/1 た/B4/.5 た/A4/.5 く/G4/1 _雨/E4/1 の/G4/.5 音/A4/1.5"),
            Line(["Dm", "E"], "Rain/D5/1 _is/C5/.5 _fall/B4/.5 ing/A4/1 _soft/B4/1 ly/G#4/3"),
            Line(["Am", "F"], "傘/A4/1 を/C5/.5 ひ/D5/.5 ら/E5/1 い/D5/.5 て/C5/.5 _ある/A4/1 こう/G4/2"),
            Line(["C", "G"], "Pud/E5/.5 dles/D5/.5 _shin/C5/1 ing/B4/1 _in/A4/.5 _the/G4/.5 _street/G4/2.5"),
            Line(["F", "G"], "雲/C5/1 の/A4/1 む/C5/.5 こ/D5/.5 う/E5/1 に/D5/3"),
            Line(["Em", "Am"], "Sun/B4/1 _is/B4/.5 _wait/C5/.5 ing/D5/1 _there/C5/1 _for/B4/1 _you/A4/2"),
            Line(["F", "G"], "あ/A4/.5 し/C5/.5 た/D5/1 は/E5/1 _晴/D5/1 れ/C5/1 る/B4/1 よ/C5/1"),
            Line(["Dm", "E"], "Rain,/A4/1 _rain,/C5/1 _sing/B4/1 _for/G#4/1 _me/A4/3"),
        ],
        outro=["Am", "Am"],
    ),
    Song(
        stem="03-lalala",
        title="La La Song / ららのうた",
        tempo=125,  # an eighth note is 240 ms, four waits of 60 ms
        render="",
        style="wait",
        encoding="utf-8",
        melody_program=10,  # music box
        chord_program=4,  # electric piano
        bass_program=35,  # fretless bass
        groove="bounce",
        header=["// La La Song: words and music made for the QUIB demo", "--------"],
        intro=["F", "C"],
        lines=[
            Line(["F", "Dm"], "ら/C5/.5 ら/A4/.5 ら/F4/1 _う/A4/.5 た/C5/.5 お/D5/1 う/C5/3", prefix="\\h\\s[0]"),
            Line(["Bb", "C"], "La/D5/.5 _la/C5/.5 _la,/Bb4/1 _sing/A4/1 _with/G4/1 _me/F4/3"),
            Line(["F", "Dm"], "ち/A4/.5 い/A4/.5 さ/C5/1 な/A4/.5 こ/G4/.5 え/F4/1 で/D4/3", prefix="\\s[10]"),
            Line(["Gm", "C"], "Hum/Bb4/1 _a/A4/.5 _lit/G4/.5 tle/A4/1 _tune/C5/4"),
            Line(["F", "Dm"], "ら/F5/.5 ら/E5/.5 ら/D5/1 ら/C5/1 ら/A4/1 ら/C5/3", prefix="\\h\\s[0]"),
            Line(["Bb", "C"], "み/D5/.5 ん/C5/.5 な/Bb4/1 で/A4/1 _ら/G4/.5 ら/A4/.5 ら/Bb4/3"),
            Line(["Gm", "C"], "Clap/G4/.5 _your/A4/.5 _hands/Bb4/1 _with/C5/1 _me/C5/4"),
            Line(["F", "F"], "ら/C5/.5 ら/A4/.5 ら/F4/1 _ま/G4/1 た/A4/1 ね/F4/3", prefix="\\s[0]"),
        ],
        outro=["Bb", "F"],
    ),
    Song(
        stem="04-paper-boat",
        title="Paper Boat / かみのふね",
        tempo=92,
        render="",
        style="kar",
        encoding="cp932",
        melody_program=71,  # clarinet
        chord_program=46,  # harp
        bass_program=32,  # acoustic bass
        groove="ballad",
        intro=["C", "G"],
        lines=[
            Line(["C", "G"], "Fold/E4/1 _a/G4/1 _pa/A4/1 per/G4/1 _boat/E4/2 _now/D4/2"),
            Line(["Am", "F"], "か/C4/1 み/E4/1 の/G4/1 ふ/A4/1 ね/G4/2 を/E4/2"),
            Line(["C", "G"], "Set/E4/1 _it/G4/1 _on/A4/1 _the/B4/1 _stream/C5/2 _and/B4/1 _go/G4/1"),
            Line(["F", "G"], "か/A4/1 わ/G4/1 に/E4/1 の/D4/1 せ/E4/2 て/C4/2"),
            Line(["Am", "Em"], "Float/A4/1 _a/B4/1 way/C5/2 _past/B4/1 _the/A4/1 _hill/G4/2"),
            Line(["F", "C"], "ゆ/F4/1 ら/A4/1 ゆ/C5/1 ら/A4/1 な/G4/2 が/E4/1 れ/G4/1"),
            Line(["F", "G"], "Sail/C5/1 _on/B4/1 _to/A4/1 _the/G4/1 _sea/A4/2 _blue/B4/2"),
            Line(["C", "C"], "う/G4/1 み/E4/1 へ/D4/2 ゆ/E4/1 け/D4/1 ー/C4/2"),
        ],
        outro=["F", "C"],
        # The second half runs faster: the words must follow the tempo map.
        tempo_changes=[(40, 116)],
    ),
    Song(
        stem="05-morning-train",
        title="Morning Train / あさのでんしゃ",
        tempo=120,  # half a beat is 250 ms: every word time is whole hundredths
        render="mp3",
        style="lrc",
        encoding="utf-8",
        melody_program=22,  # harmonica
        chord_program=25,  # steel guitar
        bass_program=33,  # finger bass
        groove="bounce",
        intro=["G", "D"],
        # Every line ends half a beat or more before the next one's time: the
        # saver brings a line up 390 ms early, which would cut a last word
        # that ran up to it short.
        lines=[
            Line(["G", "C"], "Morn/D4/1 ing/G4/1 _train/B4/1 _is/A4/.5 _roll/G4/.5 ing/G4/1 _by/E4/2"),
            Line(["Em", "D"], "ま/B4/.5 ど/B4/.5 の/G4/1 そ/E4/.5 と/G4/.5 に/B4/1 _ひ/A4/1 か/F#4/.5 り/D4/1.5"),
            Line(["C", "G"], "Tick/E5/1 et/D5/.5 _in/C5/.5 _my/G4/1 _pock/E4/.5 et/G4/.5 _off/B4/1 _we/A4/.5 _go/G4/1.5"),
            Line(["Am", "D"], "か/A4/.5 ぜ/B4/.5 と/C5/1 いっ/E5/.5 しょ/C5/.5 に/A4/1 _ゆ/F#4/.5 こ/A4/.5 う/D5/1"),
            Line(["C", "D"], "All/G4/.5 _a/A4/.5 board,/B4/1 _sing/C5/.5 _a/B4/.5 long/A4/1 _with/F#4/.5 _me/D5/2.5",
                 lead="[Chorus] "),
            Line(["Em", "C"], "ガ/B4/.5 タ/B4/.5 ン/G4/1 ゴ/B4/.5 ト/B4/.5 ン/G4/1 _は/E5/1 し/D5/.5 れ/C5/1.5"),
            Line(["Am", "D"], "Ev/C5/.5 ery/B4/.5 _stop,/A4/1 _a/E4/.5 _new/A4/.5 _hel/C5/1 lo/D5/3"),
            Line(["G", "G"], "つ/D5/.5 ぎ/B4/.5 の/G4/1 _え/A4/.5 き/B4/.5 _ま/A4/1 で/G4/3"),
        ],
        outro=["C", "G"],
    ),
    Song(
        stem="06-blue-kite",
        title="Blue Kite",
        tempo=125,  # a beat is 480 ms, exactly 144 picture packets
        render="mp3",
        style="cdg",
        encoding="ascii",  # the picture font is drawn here from a Latin font
        melody_program=79,  # ocarina
        chord_program=24,  # nylon guitar
        bass_program=33,  # finger bass
        groove="pop",
        # Four bars leave the title on screen for six seconds.
        intro=["D", "G", "Em", "A"],
        # The last line of a page ends by its fifth beat: the three beats
        # after it clear the page and bring up the next one a second early.
        lines=[
            Line(["D", "G"], "Blue/F#4/1 _kite/A4/1 _up/D5/1 _in/B4/.5 _the/A4/.5 _sky/B4/3"),
            Line(["Em", "A"], "Danc/G4/1 ing/B4/1 _on/A4/1 _the/G4/1 _wind/E4/3"),
            Line(["D", "A"], "High/F#4/1 er/A4/1 _than/D5/1 _the/C#5/.5 _trees/A4/1.5"),
            Line(["G", "D"], "Hold/B4/1 _the/A4/.5 _string/G4/1.5 _and/F#4/1 _run/A4/3"),
            Line(["Em", "A"], "Look/G4/1 _how/B4/1 _far/E5/1 _it/D5/.5 _goes/C#5/1.5"),
            Line(["Bm", "G"], "O/D5/.5 ver/B4/.5 _roofs/A4/1 _and/B4/1 _hills/F#4/4"),
            Line(["G", "A"], "Till/G4/1 _the/A4/1 _sun/B4/1 _goes/C#5/1 _down/D5/3"),
            Line(["D", "D"], "Bring/A4/1 _it/F#4/1 _home/E4/1 _a/F#4/.5 gain/D4/3.5"),
        ],
        outro=["G", "D"],
        pages=[3, 2, 3],
    ),
]


@dataclass
class Note:
    text: str
    pitch: int
    start: float  # beats from the song's start
    beats: float


def LineNotes(song, index):
    """The notes of lyric line index, placed on the song's beat grid."""
    start = (len(song.intro) * 4) + index * song.beats_per_line
    notes = []
    for token in song.lines[index].notes.split():
        text, name, beats = token.split("/")
        text = text.replace("_", " ")
        notes.append(Note(text, Pitch(name), start, float(beats)))
        start += float(beats)
    used = start - ((len(song.intro) * 4) + index * song.beats_per_line)
    if used > song.beats_per_line:
        sys.exit(f"{song.stem}: line {index + 1} has {used} beats, more than {song.beats_per_line}")
    return notes


def SongBars(song):
    return song.intro + [c for line in song.lines for c in line.chords] + song.outro


def Ms(song, beats):
    # The tempos are chosen so that every note starts on a whole millisecond.
    ms, at, tempo = 0.0, 0.0, song.tempo
    for beat, new in song.tempo_changes:
        if beats <= beat:
            break
        ms += (beat - at) * 60000 / tempo
        at, tempo = beat, new
    return round(ms + (beats - at) * 60000 / tempo)


# ------------------------------------------------------------------- lyrics


def TimeTag(ms):
    s = ms // 1000
    return "[%02d:%02d:%02d]" % (s // 60, s % 60, (ms // 10) % 100)


def Wait(ms):
    # The short wait counts in 60 ms steps up to 9; anything else takes the
    # timed form, which also shows both kinds in the file.
    if ms % 60 == 0 and 1 <= ms // 60 <= 9:
        return "\\w%d" % (ms // 60)
    return "\\_w[%d]" % ms


def LyricsText(song):
    intro_ms = Ms(song, len(song.intro) * 4)
    out = list(song.header)
    title_end = intro_ms - 500
    if song.style == "karaoke":
        out.append(TimeTag(0) + song.title + TimeTag(title_end))
    elif song.style == "time":
        out.append(TimeTag(0) + song.title)
    else:
        out.append(TimeTag(0) + "\\s[0]" + song.title + Wait(title_end))
    for i, line in enumerate(song.lines):
        notes = LineNotes(song, i)
        first = Ms(song, notes[0].start)
        colour = "[%s]" % line.colour if line.colour else ""
        if song.style == "karaoke":
            # Each tag closes the piece before it; the notes of a line are
            # legato, so a note's end is the next one's start.
            body = "".join(n.text + TimeTag(Ms(song, n.start + n.beats)) for n in notes)
            out.append(TimeTag(first) + colour + body)
        elif song.style == "time":
            out.append(TimeTag(first) + colour + "".join(n.text for n in notes))
        else:
            body = "".join(n.text + Wait(Ms(song, n.start + n.beats) - Ms(song, n.start)) for n in notes)
            out.append(TimeTag(first) + line.prefix + colour + body)
    return "\r\n".join(out) + "\r\n"


def LrcTime(song, ms):
    if ms % 10:
        sys.exit(f"{song.stem}: {ms} ms is no whole hundredth; pick another tempo")
    s = ms // 1000
    return "%02d:%02d.%02d" % (s // 60, s % 60, (ms // 10) % 100)


def LrcText(song):
    """The enhanced LRC form: a line time, then each word's start as <time>
    and a last <time> for when the line's final word ends. A space between
    words goes before the next word's time, so the wipe reaches each word as
    its note starts."""
    def Piece(text, ms):
        spaces = len(text) - len(text.lstrip(" "))
        return text[:spaces] + "<%s>" % LrcTime(song, ms) + text[spaces:]

    intro_ms = Ms(song, len(song.intro) * 4)
    out = ["[ti:%s]" % song.title, "[ar:QUIB Karaoke demo]"]
    out.append("[%s]" % LrcTime(song, 0) + Piece(song.title, 0) + "<%s>" % LrcTime(song, intro_ms - 500))
    previous_end = len(song.intro) * 4  # beats, like the notes
    for i, line in enumerate(song.lines):
        notes = LineNotes(song, i)
        first = notes[0].start - (1 if line.lead else 0)
        if first < previous_end:
            sys.exit(f"{song.stem}: line {i + 1} starts before the line above ends")
        body = Piece(line.lead, Ms(song, first)) if line.lead else ""
        body += "".join(Piece(n.text, Ms(song, n.start)) for n in notes)
        previous_end = notes[-1].start + notes[-1].beats
        body += "<%s>" % LrcTime(song, Ms(song, previous_end))
        out.append("[%s]" % LrcTime(song, Ms(song, first)) + body)
    return "\n".join(out) + "\n"


def WriteLyrics(song, folder):
    if song.style == "lrc":
        WriteFile(os.path.join(folder, song.stem + ".lrc"), LrcText(song).encode("utf-8"))
        return
    text = LyricsText(song)
    path = os.path.join(folder, song.stem + "_t.txt")
    data = text.encode("utf-8")
    if song.encoding == "cp932":
        # iconv's CP932 is the Windows table (0x5C stays a backslash).
        data = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=data, check=True,
                              stdout=subprocess.PIPE).stdout
    WriteFile(path, data)


# --------------------------------------------------------------------- MIDI


def Vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes); order keeps note-offs before note-ons

    def Add(self, tick, data, order=1):
        self.events.append((int(round(tick)), order, bytes(data)))

    def Meta(self, tick, kind, payload):
        self.Add(tick, bytes([0xFF, kind]) + Vlq(len(payload)) + payload, order=0)

    def NoteOn(self, channel, pitch, velocity, start_beats, length_beats):
        self.Add(start_beats * TICKS, [0x90 | channel, pitch, velocity], order=2)
        self.Add((start_beats + length_beats) * TICKS, [0x80 | channel, pitch, 0], order=1)

    def Bytes(self):
        body = bytearray()
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += Vlq(tick - last) + data
            last = tick
        body += Vlq(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def Setup(track, channel, program, volume, reverb):
    track.Add(0, [0xB0 | channel, 7, volume], order=0)
    track.Add(0, [0xB0 | channel, 91, reverb], order=0)
    track.Add(0, [0xC0 | channel, program], order=0)


def DrumBar(track, bar, groove, last):
    b = bar * 4
    kick, snare, clap, hat, crash, stick = 36, 38, 39, 42, 49, 37
    if last:
        track.NoteOn(9, crash, 100, b, 4)
        track.NoteOn(9, kick, 100, b, 1)
        return
    if groove == "pop":
        for beat in (0, 2, 2.5):
            track.NoteOn(9, kick, 100, b + beat, 0.25)
        for beat in (1, 3):
            track.NoteOn(9, snare, 90, b + beat, 0.25)
        for e in range(8):
            track.NoteOn(9, hat, 70 if e % 2 else 85, b + e / 2, 0.25)
    elif groove == "ballad":
        track.NoteOn(9, kick, 85, b, 0.5)
        track.NoteOn(9, kick, 70, b + 2.5, 0.5)
        for beat in (1, 3):
            track.NoteOn(9, stick, 75, b + beat, 0.25)
        for e in range(8):
            track.NoteOn(9, hat, 50 if e % 2 else 65, b + e / 2, 0.25)
    else:
        for beat in (0, 2):
            track.NoteOn(9, kick, 95, b + beat, 0.25)
        for beat in (1, 3):
            track.NoteOn(9, clap, 80, b + beat, 0.25)
        for e in range(8):
            if e % 2:
                track.NoteOn(9, hat, 75, b + e / 2, 0.25)


def ChordBar(track, bar, symbol, groove, last):
    root, shape = ChordRoot(symbol)
    base = Pitch(root + "4")
    if base > Pitch("F#4"):
        base -= 12
    voicing = [base + s for s in shape[:3]]
    b = bar * 4
    if groove == "bounce" and not last:
        for beat in (1, 3):
            for p in voicing:
                track.NoteOn(2, p, 55, b + beat, 0.5)
    else:
        for p in voicing:
            track.NoteOn(2, p, 50, b, 4)


def BassBar(track, bar, symbol, groove, last):
    root, shape = ChordRoot(symbol)
    low = Pitch(root + "2")
    if low > Pitch("E2"):
        low -= 12
    fifth = low + 7
    b = bar * 4
    if last:
        track.NoteOn(1, low, 95, b, 4)
    elif groove == "pop":
        for i, p in enumerate((low, low, fifth, low + 12)):
            track.NoteOn(1, p, 95, b + i, 0.9)
    elif groove == "ballad":
        track.NoteOn(1, low, 90, b, 1.9)
        track.NoteOn(1, fifth, 80, b + 2, 1.9)
    else:
        for i, p in enumerate((low, fifth, low, fifth)):
            track.NoteOn(1, p, 90, b + i, 0.45)


def Tempo(bpm):
    return struct.pack(">I", 60000000 // bpm)[1:]


def WordsTrack(song):
    """The words of a karaoke MIDI file: a text event on each note, a
    backslash before each paragraph of four lines and a slash before each
    other line; the "@" lines say what the file is and are not sung."""
    def Text(s):
        return s.encode(song.encoding)

    words = Track()
    words.Meta(0, 0x03, b"Words")
    words.Meta(0, 0x01, b"@LJAPN")
    for part in song.title.split(" / "):
        words.Meta(0, 0x01, Text("@T" + part))
    words.Meta(0, 0x01, b"@TQUIB Karaoke demo")
    for i in range(len(song.lines)):
        for k, n in enumerate(LineNotes(song, i)):
            mark = ("\\" if i % 4 == 0 else "/") if k == 0 else ""
            words.Meta(n.start * TICKS, 0x01, Text(mark + n.text))
    return words


def MidiBytes(song):
    kar = song.style == "kar"
    conductor = Track()
    conductor.Meta(0, 0x03, song.title.encode(song.encoding if kar else "utf-8"))
    if kar:
        conductor.Meta(0, 0x01, b"@KMIDI KARAOKE FILE")
    conductor.Meta(0, 0x01, b"Made for the QUIB Karaoke demo")
    conductor.Meta(0, 0x51, Tempo(song.tempo))
    conductor.Meta(0, 0x58, bytes([4, 2, 24, 8]))
    for beat, bpm in song.tempo_changes:
        conductor.Meta(beat * TICKS, 0x51, Tempo(bpm))

    melody, bass, chords, drums = Track(), Track(), Track(), Track()
    # Loud channel volumes: a software synthesiser at its default gain plays
    # General MIDI files quietly, and the saver plays this file as it is.
    Setup(melody, 0, song.melody_program, 127, 40)
    Setup(bass, 1, song.bass_program, 115, 20)
    Setup(chords, 2, song.chord_program, 92, 60)
    Setup(drums, 9, 0, 104, 30)
    for i in range(len(song.lines)):
        for n in LineNotes(song, i):
            # A little gap between notes keeps repeated pitches audible.
            melody.NoteOn(0, n.pitch, 100, n.start, n.beats * 0.92)

    bars = SongBars(song)
    for bar, symbol in enumerate(bars):
        last = bar == len(bars) - 1
        ChordBar(chords, bar, symbol, song.groove, last)
        BassBar(bass, bar, symbol, song.groove, last)
        DrumBar(drums, bar, song.groove, last)
    # One beat of silence after the last bar lets the final chord ring out.
    conductor.Meta(len(bars) * 4 * TICKS + TICKS, 0x01, b"end")

    tracks = [conductor] + ([WordsTrack(song)] if kar else []) + [melody, bass, chords, drums]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return header + b"".join(t.Bytes() for t in tracks)


# -------------------------------------------------------------------- audio


def Run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def Peak(wav_path):
    with wave.open(wav_path, "rb") as w:
        frames = w.readframes(w.getnframes())
    samples = memoryview(frames).cast("h")
    return max(1, max(abs(s) for s in samples)) / 32768.0


def RenderAudio(midi_path, out_path, kind, work):
    wav = os.path.join(work, os.path.basename(midi_path) + ".wav")
    Run(["gst-launch-1.0", "-q", "filesrc", "location=" + midi_path, "!", "midiparse", "!", "fluiddec",
         "synth-gain=0.6", "!", "audioconvert", "!", "audio/x-raw,format=S16LE", "!", "wavenc", "!",
         "filesink", "location=" + wav])
    # Normalise to about -1 dBFS: the synthesiser's level depends on the mix.
    gain = 0.89 / Peak(wav)
    chain = ["gst-launch-1.0", "-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "volume",
             "volume=%.3f" % gain, "!", "audioconvert", "!", "audioresample", "!",
             "audio/x-raw,rate=32000,channels=2", "!"]
    tmp = out_path + ".part"
    if kind == "ogg":
        chain += ["vorbisenc", "quality=0.0", "!", "oggmux", "!"]
    else:
        # The Info frame gives the length at once, without a scan of the file.
        chain += ["lamemp3enc", "target=bitrate", "bitrate=56", "cbr=true", "!", "xingmux", "!"]
    Run(chain + ["filesink", "location=" + tmp])
    os.replace(tmp, out_path)


# ----------------------------------------------------------------- pictures

JP_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
LATIN_FONT = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"


def Stars(seed, count, width, height):
    """Deterministic little dots for a night sky (linear congruential)."""
    x = seed
    draws = []
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        px = x % width
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        py = x % height
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        r = 1 + x % 3
        draws.append("circle %d,%d %d,%d" % (px, py, px + r, py))
    return " ".join(draws)


def Streaks(seed, count, width, height):
    """Slanted rain lines, deterministic like Stars."""
    x = seed
    draws = []
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        px = x % width
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        py = x % height
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        length = 20 + x % 40
        draws.append("line %d,%d %d,%d" % (px, py, px - length // 4, py + length))
    return " ".join(draws)


def Caption(font, size, colour, gravity, offset, text):
    return ["-font", font, "-pointsize", str(size), "-fill", colour, "-stroke", "#000000a0",
            "-strokewidth", "2", "-gravity", gravity, "-annotate", offset, text]


PICTURES = [
    ("01-night-sky.jpg",
     ["-size", "1280x720", "gradient:#0b1030-#3a2a6a", "-fill", "#fff8d0", "-draw", Stars(7, 160, 1280, 720)]
     + Caption(JP_FONT, 64, "#fff4c0", "North", "+0+60", "星のさんぽ")
     + Caption(LATIN_FONT, 36, "#d0e0ff", "North", "+0+150", "Starlight Walk")),
    ("02-rainy-window.jpg",
     ["-seed", "11", "-size", "1280x720", "plasma:#2a4a70-#8098b0", "-blur", "0x6", "-motion-blur", "0x30+100",
      "-modulate", "85,60", "-stroke", "#d0e0ff60", "-strokewidth", "2",
      "-draw", Streaks(5, 220, 1280, 720), "-blur", "0x1"]
     + Caption(JP_FONT, 64, "#ffffff", "NorthWest", "+60+60", "雨のうた")
     + Caption(LATIN_FONT, 36, "#e0f0ff", "NorthWest", "+64+150", "Rain Song")),
    ("03-sunrise.jpg",
     ["-size", "1280x720", "gradient:#d89a50-#801c40", "(", "-size", "1280x720", "radial-gradient:#fff0c080-#00000000",
      ")", "-compose", "screen", "-composite"]
     + Caption(LATIN_FONT, 54, "#fffaf0", "North", "+0+90", "the sun is waiting there for you")),
    ("04-la-la-la.jpg",
     ["-seed", "23", "-size", "1280x720", "plasma:#ff9fd0-#9fd0ff", "-blur", "0x10", "-modulate", "70,90"]
     + Caption(JP_FONT, 120, "#ffffff", "Center", "+0-120", "ら ら ら")
     + Caption(LATIN_FONT, 40, "#ffffff", "Center", "+0+10", "La La Song")),
    ("05-stage-lights.jpg",
     ["-size", "1280x720", "xc:#101018", "-fill", "#ff3fa0", "-draw", "polygon 200,0 280,0 640,720 520,720",
      "-fill", "#3fc0ff", "-draw", "polygon 1000,0 1080,0 760,720 640,720",
      "-fill", "#ffe060", "-draw", "polygon 600,0 680,0 700,720 580,720", "-blur", "0x24"]
     + Caption(LATIN_FONT, 72, "#ffffff", "North", "+0+70", "QUIB Karaoke")
     + Caption(JP_FONT, 40, "#ffe0f0", "North", "+0+170", "いっしょにうたおう")),
]


def MakePictures(folder):
    os.makedirs(folder, exist_ok=True)
    for name, recipe in PICTURES:
        out = os.path.join(folder, name)
        tmp = out + ".part.jpg"
        Run(["convert"] + recipe + ["-strip", "-sampling-factor", "2x2", "-quality", "72", tmp])
        os.replace(tmp, out)


# ------------------------------------------------------------ picture song

# A picture song is a stream of 24-byte subcode packets, 300 to the second:
# each draws a 6 x 12 tile, fills the screen or loads colours on a 300 x 216
# screen of colour indices whose outer tile on every side is the border.
CDG_RATE = 300
CDG_PACKET_BYTES = 24
CDG_TILE_W, CDG_TILE_H = 6, 12
CDG_COLUMNS, CDG_ROWS = 50, 18
CDG_VISIBLE_W = (CDG_COLUMNS - 2) * CDG_TILE_W  # tile columns 1..48
CDG_COMMAND = 9
CDG_MEMORY_PRESET, CDG_BORDER_PRESET, CDG_TILE, CDG_TILE_XOR = 1, 2, 6, 38
CDG_COLOURS_LOW, CDG_COLOURS_HIGH = 30, 31

# The colour table, 4 bits a component. The wipe turns a lyric's ink from
# WHITE to SUNG by an XOR with WHITE ^ SUNG on the ink pixels alone, so it
# needs no second copy of the letters.
BACKGROUND, WHITE, SUNG, BORDER, TITLE, SUBTITLE, RULE = 0, 1, 2, 4, 5, 6, 7
CDG_PALETTE = [
    (1, 2, 5),  # background: dark blue
    (15, 15, 15),  # words not yet sung
    (15, 9, 1),  # words sung
    (4, 4, 4),  # unused
    (0, 1, 3),  # border: a darker blue
    (15, 14, 6),  # title
    (9, 12, 15),  # title's second line
    (8, 4, 12),  # the rule under the title
] + [(g, g, g) for g in range(8, 16)]  # unused: a grey ramp

LYRIC_POINTSIZE, LYRIC_BAND = 24, 2 * CDG_TILE_H
TITLE_POINTSIZE, TITLE_BAND = 36, 3 * CDG_TILE_H
# Lines of a page stand one tile row apart.
LINE_GAP_ROWS = 1
PAGE_LEAD_MS = 1200  # a page goes up this long before its first word
PAGE_HOLD_MS = 120  # and stays this long after its last one
# Packets due at one moment queue behind each other; more lateness than this
# means the table asks for more drawing than the stream can carry.
MAX_LATE_PACKETS = 30


def CdgPacket(instruction, data=()):
    data = list(data) + [0] * (16 - len(data))
    if any(not 0 <= d < 64 for d in data):
        sys.exit("picture packet data must fit in six bits")
    return bytes([CDG_COMMAND, instruction, 0, 0] + data + [0, 0, 0, 0])


def CdgPalette():
    packets = []
    for instruction, entries in ((CDG_COLOURS_LOW, CDG_PALETTE[:8]), (CDG_COLOURS_HIGH, CDG_PALETTE[8:])):
        data = []
        for r, g, b in entries:
            data += [(r << 2) | (g >> 2), ((g & 3) << 4) | b]
        packets.append(CdgPacket(instruction, data))
    return packets


def CdgClear():
    # A memory preset repaints the border too, so the border follows it.
    return [CdgPacket(CDG_MEMORY_PRESET, [BACKGROUND, 0]), CdgPacket(CDG_BORDER_PRESET, [BORDER])]


def CdgPacketAt(ms):
    return ms * CDG_RATE // 1000


@dataclass
class Bitmap:
    width: int
    rows: list  # band rows of 0/1, 1 is ink

    def Column(self, x):
        return [row[x] for row in self.rows]


BITMAP_CACHE = {}


def RenderText(text, pointsize):
    """The text as ImageMagick draws it in LATIN_FONT: (width, rows of 0/1)."""
    key = (text, pointsize)
    if key not in BITMAP_CACHE:
        # label: reads a file for a leading "@" and expands "%" escapes.
        if not text or not text.isascii() or not text.isprintable() or set(text) & set("@%\\"):
            sys.exit(f"picture text must be plain printable ASCII: {text!r}")
        pbm = subprocess.run(["convert", "-font", LATIN_FONT, "-pointsize", str(pointsize), "label:" + text,
                              "-threshold", "50%", "-compress", "none", "pbm:-"],
                             check=True, stdout=subprocess.PIPE).stdout.split()
        if pbm[0] != b"P1":
            sys.exit("convert wrote no plain PBM")
        width, height = int(pbm[1]), int(pbm[2])
        bits = [int(b) for b in pbm[3:]]
        if len(bits) != width * height:
            sys.exit("convert wrote a short PBM")
        BITMAP_CACHE[key] = (width, [bits[y * width:(y + 1) * width] for y in range(height)])
    return BITMAP_CACHE[key]


def InkColumns(rows):
    return [x for x in range(len(rows[0])) if any(row[x] for row in rows)]


def TextBitmap(text, pointsize, band):
    """The text cut to band rows around the font's ascenders and descenders
    (the same rows for every text, so lines share a baseline) and to its
    first ink column (so prefixes of a line line up with the line)."""
    _, reference = RenderText("Hdgjpqy", pointsize)
    ink = [y for y, row in enumerate(reference) if any(row)]
    top = max(0, (ink[0] + ink[-1] + 1 - band) // 2)
    width, rows = RenderText(text, pointsize)
    if any(any(row) for y, row in enumerate(rows) if not top <= y < top + band):
        sys.exit(f"{text!r} does not fit in {band} rows at {pointsize} points")
    rows = rows[top:top + band] + [[0] * width] * max(0, top + band - len(rows))
    columns = InkColumns(rows)
    left, right = columns[0], columns[-1] + 1
    return Bitmap(right - left, [row[left:right] for row in rows])


def PieceEnds(pieces, pointsize, band):
    """The column just past each piece's ink in the line made of all pieces:
    a line drawn up to that piece ends where the piece ends in the whole."""
    ends = []
    for k in range(len(pieces)):
        prefix = "".join(pieces[:k + 1]).rstrip(" ")
        ends.append(TextBitmap(prefix, pointsize, band).width)
    return ends


def TileBits(bitmap, left, row, column, tile_row):
    """The 12 six-bit rows of screen tile (tile_row, column) cut from a
    bitmap whose top-left pixel lies at (left, row * 12)."""
    out = []
    for y in range((tile_row - row) * CDG_TILE_H, (tile_row - row + 1) * CDG_TILE_H):
        bits = 0
        for i in range(CDG_TILE_W):
            x = column * CDG_TILE_W + i - left
            if 0 <= x < bitmap.width and bitmap.rows[y][x]:
                bits |= 1 << (CDG_TILE_W - 1 - i)
        out.append(bits)
    return out


def DrawBitmap(bitmap, left, row, colour):
    """Tile packets that paint the bitmap's ink in colour over the
    background; tiles without ink are left alone, they are background."""
    if left < CDG_TILE_W or left + bitmap.width > CDG_VISIBLE_W + CDG_TILE_W:
        sys.exit("picture text runs into the border")
    if row < 1 or row + len(bitmap.rows) // CDG_TILE_H > CDG_ROWS - 1:
        sys.exit("picture text runs into the border")
    packets = []
    # Column by column, so a line comes up from the left in whole letters.
    for column in range(left // CDG_TILE_W, (left + bitmap.width - 1) // CDG_TILE_W + 1):
        for tile_row in range(row, row + len(bitmap.rows) // CDG_TILE_H):
            bits = TileBits(bitmap, left, row, column, tile_row)
            if any(bits):
                packets.append(CdgPacket(CDG_TILE, [BACKGROUND, colour, tile_row, column] + bits))
    return packets


def Centred(bitmap):
    return CDG_TILE_W + (CDG_VISIBLE_W - bitmap.width) // 2


class PacketSchedule:
    """Packets with the packet index they are due at; those due at the
    same index go out in the order they were added."""

    def __init__(self):
        self.items = []

    def Add(self, due, packets):
        for p in packets:
            self.items.append((due, len(self.items), p))

    def AddRun(self, due, packets):
        """Packets meant to go out back to back from due on, as a drawing
        that takes its time: one due a packet after the other."""
        for k, p in enumerate(packets):
            self.items.append((due + k, len(self.items), p))

    def Bytes(self, total):
        """The stream of total packets: each packet at its index or, when
        more are due than fit, as soon after as the queue allows; the idle
        ones do nothing. Times come from the index alone, so a late packet
        never delays what is due after the queue has drained."""
        out = bytearray()
        at, late = 0, 0
        for due, _, packet in sorted(self.items, key=lambda item: (item[0], item[1])):
            if due > at:
                out += bytes(CDG_PACKET_BYTES * (due - at))
                at = due
            late = max(late, at - due)
            out += packet
            at += 1
        if late > MAX_LATE_PACKETS:
            sys.exit(f"picture packets run {late} packets late; draw less at once")
        if at > total:
            sys.exit(f"picture packets run {at - total} packets past the end of the music")
        out += bytes(CDG_PACKET_BYTES * (total - at))
        return bytes(out)


def TitleScreen(song):
    title = TextBitmap(song.title, TITLE_POINTSIZE, TITLE_BAND)
    subtitle = TextBitmap("QUIB karaoke demo", LYRIC_POINTSIZE, LYRIC_BAND)
    # Title, a rule one row below it, the second line one row below that:
    # eight tile rows, centred in the sixteen that show.
    top = 1 + (CDG_ROWS - 2 - 8) // 2
    packets = DrawBitmap(title, Centred(title), top, TITLE)
    rule_row = top + 4
    rule = [0] * 5 + [0x3F, 0x3F] + [0] * 5  # a two-pixel line through the tile's middle
    for column in range(CDG_COLUMNS // 2 - 10, CDG_COLUMNS // 2 + 10):
        packets.append(CdgPacket(CDG_TILE, [BACKGROUND, RULE, rule_row, column] + rule))
    packets += DrawBitmap(subtitle, Centred(subtitle), top + 6, SUBTITLE)
    return packets


def WipeSchedule(schedule, pieces, bitmap, left, row):
    """XOR tiles that turn the line's ink from white to orange a pixel
    column at a time, each piece across its own note; pieces are
    (text, start ms, end ms). Columns that fall on the same packet share
    one tile packet."""
    ends = PieceEnds([text for text, _, _ in pieces], LYRIC_POINTSIZE, LYRIC_BAND)
    if ends[-1] != bitmap.width:
        sys.exit("a line's pieces do not add up to the line")
    start = 0
    for (_, begin_ms, end_ms), end in zip(pieces, ends):
        ink = [x for x in range(start, end) if any(bitmap.Column(x))]
        start = end
        if not ink:
            continue
        x0, span = ink[0], end - ink[0]
        p0, p1 = CdgPacketAt(begin_ms), CdgPacketAt(end_ms)
        steps = {}  # (due, tile row, tile column) -> 12 rows of bits
        for x in ink:
            # A column turns when the wipe's front passes its middle.
            due = p0 + (p1 - p0) * (2 * (x - x0) + 1) // (2 * span)
            column = (left + x) // CDG_TILE_W
            bit = 1 << (CDG_TILE_W - 1 - (left + x) % CDG_TILE_W)
            for tile_row in range(row, row + LYRIC_BAND // CDG_TILE_H):
                ys = range((tile_row - row) * CDG_TILE_H, (tile_row - row + 1) * CDG_TILE_H)
                bits = [bit if bitmap.rows[y][x] else 0 for y in ys]
                if any(bits):
                    key = (due, tile_row, column)
                    old = steps.get(key, [0] * CDG_TILE_H)
                    steps[key] = [a | b for a, b in zip(old, bits)]
        for (due, tile_row, column), bits in sorted(steps.items()):
            # Clear bits XOR with 0: the rest of the tile stays as it is.
            schedule.Add(due, [CdgPacket(CDG_TILE_XOR, [0, WHITE ^ SUNG, tile_row, column] + bits)])


def CdgBytes(song):
    """The song's words as a picture stream: the title through the intro,
    then pages of lines that go up a second before they are sung and are
    wiped as each note plays, all timed from the same notes as the music."""
    if sum(song.pages) != len(song.lines) or any(not 2 <= n <= 4 for n in song.pages):
        sys.exit(f"{song.stem}: pages of two to four lines must hold all {len(song.lines)} lines")
    schedule = PacketSchedule()
    opening = CdgPalette() + CdgClear() + TitleScreen(song)
    schedule.AddRun(0, opening)
    first_line = 0
    clear_due = len(opening)  # when the screen before the next page is done
    for page, page_size in enumerate(song.pages):
        indices = range(first_line, first_line + page_size)
        first_line += page_size
        notes = [LineNotes(song, i) for i in indices]
        show_due = CdgPacketAt(Ms(song, notes[0][0].start) - PAGE_LEAD_MS)
        if show_due <= clear_due:
            sys.exit(f"{song.stem}: line {indices[0] + 1} leaves no time to finish the screen before it")
        bitmaps = [TextBitmap("".join(n.text for n in line).strip(" "), LYRIC_POINTSIZE, LYRIC_BAND)
                   for line in notes]
        height = page_size * LYRIC_BAND // CDG_TILE_H + (page_size - 1) * LINE_GAP_ROWS
        top = 1 + (CDG_ROWS - 2 - height) // 2
        rows = [top + k * (LYRIC_BAND // CDG_TILE_H + LINE_GAP_ROWS) for k in range(page_size)]
        # The title goes first; later pages find the screen clear.
        drawing = CdgClear() if page == 0 else []
        for bitmap, row in zip(bitmaps, rows):
            drawing += DrawBitmap(bitmap, Centred(bitmap), row, WHITE)
        schedule.AddRun(show_due, drawing)
        # A wipe on a tile not yet drawn would be painted over.
        if show_due + len(drawing) > CdgPacketAt(Ms(song, notes[0][0].start)):
            sys.exit(f"{song.stem}: the page of line {indices[0] + 1} is not drawn before it is sung")
        for line, bitmap, row in zip(notes, bitmaps, rows):
            pieces = [(n.text, Ms(song, n.start), Ms(song, n.start + n.beats)) for n in line]
            WipeSchedule(schedule, pieces, bitmap, Centred(bitmap), row)
        last = notes[-1][-1]
        clear_due = CdgPacketAt(Ms(song, last.start + last.beats) + PAGE_HOLD_MS)
        schedule.Add(clear_due, CdgClear())
    # The stream ends with the music: the last bar and the beat it rings on.
    total = CdgPacketAt(Ms(song, len(SongBars(song)) * 4 + 1))
    return schedule.Bytes(total)


# --------------------------------------------------------------------- icon


def MakeIcon():
    svg = os.path.join(ROOT, "resources", "quibkaraoke.svg")
    png = os.path.join(ROOT, "resources", "quibkaraoke-64.png")
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "icon.png")
        Run(["gdk-pixbuf-thumbnailer", "-s", "64", svg, raw])
        # Through convert to drop the thumbnailer's metadata and pin the size.
        Run(["convert", raw, "-background", "none", "-gravity", "center", "-extent", "64x64", "-strip",
             "PNG32:" + png + ".part"])
    os.replace(png + ".part", png)


# --------------------------------------------------------------------- main


def WriteFile(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "demo"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "demo-src"))
    parser.add_argument("--song", action="append", metavar="STEM",
                        help="make only this song's files, no pictures or icon (may be given more than once)")
    parser.add_argument("--skip-audio", action="store_true", help="write only MIDI and lyrics")
    parser.add_argument("--skip-images", action="store_true")
    parser.add_argument("--skip-icon", action="store_true")
    args = parser.parse_args()
    unknown = set(args.song or []) - {song.stem for song in SONGS}
    if unknown:
        sys.exit("no such song: " + ", ".join(sorted(unknown)))
    os.makedirs(args.out, exist_ok=True)
    os.makedirs(args.work, exist_ok=True)

    for song in SONGS:
        if args.song and song.stem not in args.song:
            continue
        midi = MidiBytes(song)
        if song.style == "cdg":
            WriteFile(os.path.join(args.out, song.stem + ".cdg"), CdgBytes(song))
        elif song.style != "kar":
            WriteLyrics(song, args.out)
        if not song.render:
            ext = ".kar" if song.style == "kar" else ".mid"
            WriteFile(os.path.join(args.out, song.stem + ext), midi)
            continue
        # The source of a rendered song stays out of the demo folder, where it
        # would be a second catalogue entry for the same words.
        source = os.path.join(args.work, song.stem + ".mid")
        WriteFile(source, midi)
        if not args.skip_audio:
            RenderAudio(source, os.path.join(args.out, song.stem + "." + song.render), song.render, args.work)
    # The pictures and the icon belong to no song: --song leaves them be.
    if not args.skip_images and not args.song:
        MakePictures(os.path.join(args.out, "qkaraimg"))
    if not args.skip_icon and not args.song:
        if shutil.which("gdk-pixbuf-thumbnailer"):
            MakeIcon()
        else:
            print("gdk-pixbuf-thumbnailer missing: icon PNG left as it is", file=sys.stderr)


if __name__ == "__main__":
    main()
