#!/usr/bin/python3
"""Make the tag-scan benchmark corpus: COUNT short tagged files (default 2000)
mixed over MP3, FLAC, Ogg Vorbis, WavPack and WAV, in Artist/Album folders.

    make_corpus.py OUTPUT_FOLDER [COUNT]

Each format is encoded once from one short source with its own tool; every
file of the corpus is a copy with its own tags written by mutagen (ID3v2.3 for
MP3, Vorbis comments for FLAC and Ogg, APEv2 for WavPack; WAV stays untagged).
One album in four carries a small front cover, as real libraries do.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from mutagen.apev2 import APEValue, BINARY
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK
from mutagen.oggvorbis import OggVorbis
from mutagen.wavpack import WavPack

SECONDS = 3
TRACKS_PER_ALBUM = 10
ALBUMS_PER_ARTIST = 5
FORMATS = ["mp3", "flac", "ogg", "wv", "wav"]

ARTISTS = ["Ada Moreno", "The Lanterns", "Björk Ørsted", "Дмитрий Волков", "Kōji Tanaka",
           "Nina & the Owls", "Orquesta Río", "Zoë Castellan", "Seven Pines", "Müller Quartett",
           "Héloïse", "Paper Kites of Ohio", "Ξένια", "Lucas O'Brien", "Saltwater Choir"]
WORDS = ["Night", "Harbour", "Glass", "Émigré", "River", "Северный", "Paper", "Cold",
         "Lantern", "Mañana", "Echo", "Garden", "Motor", "Quiet", "Signal", "Ash",
         "Velvet", "Station", "Winter", "Straße"]
GENRES = ["Rock", "Jazz", "Pop", "Classical", "Electronic", "Folk", "Blues", "Ambient",
          "Hip-Hop", "Country", "Soundtrack", "Metal"]


def run(*cmd):
    subprocess.run(cmd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_sources(tmp):
    """One encoded file per format, plus a cover picture."""
    wav = os.path.join(tmp, "src.wav")
    # A chord with a little noise so the lossless encoders have real work.
    run("ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "lavfi", "-i", f"sine=frequency=440:duration={SECONDS}:sample_rate=44100",
        "-f", "lavfi", "-i", f"sine=frequency=554:duration={SECONDS}:sample_rate=44100",
        "-f", "lavfi", "-i", f"anoisesrc=color=pink:amplitude=0.05:duration={SECONDS}:sample_rate=44100",
        "-filter_complex", "[0][1]amerge=inputs=2[s];[s][2]amix=inputs=2:normalize=0",
        "-ac", "2", "-c:a", "pcm_s16le", wav)
    src = {"wav": wav}
    src["mp3"] = os.path.join(tmp, "src.mp3")
    run("lame", "--silent", "-V", "2", wav, src["mp3"])
    src["flac"] = os.path.join(tmp, "src.flac")
    run("flac", "-s", "-5", "-f", "-o", src["flac"], wav)
    src["ogg"] = os.path.join(tmp, "src.ogg")
    run("oggenc", "-Q", "-q", "5", "-o", src["ogg"], wav)
    src["wv"] = os.path.join(tmp, "src.wv")
    run("wavpack", "-q", "-y", wav, "-o", src["wv"])
    cover = os.path.join(tmp, "cover.jpg")
    run("ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
        "-i", "testsrc=size=300x300:rate=1", "-frames:v", "1", "-q:v", "5", cover)
    with open(cover, "rb") as f:
        return src, f.read()


def flac_picture(jpeg):
    pic = Picture()
    pic.type = 3
    pic.mime = "image/jpeg"
    pic.desc = "Front"
    pic.width = pic.height = 300
    pic.depth = 24
    pic.data = jpeg
    return pic


def tag_file(path, fmt, t, cover):
    if fmt == "mp3":
        tags = ID3()
        tags.add(TIT2(encoding=3, text=t["title"]))
        tags.add(TPE1(encoding=3, text=t["artist"]))
        tags.add(TALB(encoding=3, text=t["album"]))
        tags.add(TRCK(encoding=3, text=f"{t['track']}/{t['total']}"))
        tags.add(TDRC(encoding=3, text=str(t["year"])))
        tags.add(TCON(encoding=3, text=t["genre"]))
        if cover:
            tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Front", data=cover))
        tags.save(path, v2_version=3)
        return
    comments = {"TITLE": t["title"], "ARTIST": t["artist"], "ALBUM": t["album"],
                "TRACKNUMBER": str(t["track"]), "TRACKTOTAL": str(t["total"]),
                "DATE": str(t["year"]), "GENRE": t["genre"]}
    if fmt == "flac":
        f = FLAC(path)
        if f.tags is None:
            f.add_tags()
        f.tags.update(comments)
        if cover:
            f.add_picture(flac_picture(cover))
        f.save()
    elif fmt == "ogg":
        f = OggVorbis(path)
        f.tags.update(comments)
        if cover:
            f.tags["METADATA_BLOCK_PICTURE"] = [
                base64.b64encode(flac_picture(cover).write()).decode("ascii")]
        f.save()
    elif fmt == "wv":
        f = WavPack(path)
        if f.tags is None:
            f.add_tags()
        ape = {"Title": t["title"], "Artist": t["artist"], "Album": t["album"],
               "Track": f"{t['track']}/{t['total']}", "Year": str(t["year"]),
               "Genre": t["genre"]}
        for k, v in ape.items():
            f.tags[k] = v
        if cover:
            f.tags["Cover Art (Front)"] = APEValue(b"cover.jpg\x00" + cover, BINARY)
        f.save()


def safe(name):
    return "".join("_" if c in '/\\:*?"<>|' else c for c in name)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_corpus.py OUTPUT_FOLDER [COUNT]")
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 2000
    if count < 1:
        sys.exit("COUNT must be positive")
    if os.path.exists(out) and os.listdir(out):
        sys.exit(f"{out} exists and is not empty")
    started = time.monotonic()
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="tag-scan-src-") as tmp:
        src, cover = make_sources(tmp)
        per_format = dict.fromkeys(FORMATS, 0)
        album_no = 0
        made = 0
        while made < count:
            fmt = FORMATS[album_no % len(FORMATS)]
            artist = ARTISTS[(album_no // ALBUMS_PER_ARTIST) % len(ARTISTS)]
            artist_dir = f"{artist} {album_no // ALBUMS_PER_ARTIST:02d}"
            album = f"{WORDS[album_no % len(WORDS)]} {WORDS[(album_no * 7 + 3) % len(WORDS)]} {album_no}"
            year = 1960 + (album_no * 13) % 65
            genre = GENRES[album_no % len(GENRES)]
            folder = os.path.join(out, safe(artist_dir), safe(f"{year} - {album}"))
            os.makedirs(folder, exist_ok=True)
            tracks = min(TRACKS_PER_ALBUM, count - made)
            with_cover = album_no % 4 == 0
            for n in range(1, tracks + 1):
                title = f"{WORDS[(made * 3) % len(WORDS)]} {WORDS[(made * 11 + 5) % len(WORDS)]} No. {made}"
                path = os.path.join(folder, safe(f"{n:02d} - {title}") + "." + fmt)
                shutil.copyfile(src[fmt], path)
                t = {"title": title, "artist": artist, "album": album, "track": n,
                     "total": tracks, "year": year, "genre": genre}
                tag_file(path, fmt, t, cover if with_cover else None)
                made += 1
                per_format[fmt] += 1
            album_no += 1
    took = time.monotonic() - started
    summary = ", ".join(f"{n} {k}" for k, n in per_format.items())
    print(f"made {made} files ({summary}) in {album_no} albums under {out} in {took:.1f} s")


if __name__ == "__main__":
    main()
