#!/usr/bin/env python3
"""The front end's sounds, synthesised: the menu music (a 16-second loop of a
plucked arpeggio over a soft pad and a bass), the loading loop (a 4-second
shimmering pad), the chime under the title page, and the board's sounds
(swaps, falls, the board opening and closing, a level's start).  Written as 16-bit WAV,
which the audio layer streams (music) or holds in memory (samples).

    make_sounds.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

The loops join without a click: every tone of a loop repeats a whole number
of times within it, and the notes still sounding at the loop's end carry on
at its beginning.  No random source: the same bytes on every run.
"""

import os
import wave

import numpy

import content_files

RATE = 22050
A4 = 440.0


def note(semitones_from_a4):
    return A4 * 2.0 ** (semitones_from_a4 / 12.0)


def pluck(frequency, seconds, decay):
    """A plucked string: a few harmonics under an exponential decay with a
    short attack."""
    t = numpy.arange(int(seconds * RATE)) / RATE
    wave_ = sum(numpy.sin(2 * numpy.pi * frequency * k * t) / k ** 1.6 for k in range(1, 6))
    envelope = numpy.exp(-t / decay) * numpy.clip(t / 0.006, 0.0, 1.0)
    return wave_ * envelope


def pad(frequencies, seconds, loop_frequency):
    """A slow pad of sines whose loudness swells with `loop_frequency` (Hz);
    frequencies are rounded so each repeats a whole number of times."""
    t = numpy.arange(int(seconds * RATE)) / RATE
    whole = [round(f * seconds) / seconds for f in frequencies]
    tone = sum(numpy.sin(2 * numpy.pi * f * t) + 0.3 * numpy.sin(2 * numpy.pi * 2 * f * t) for f in whole)
    swell = 0.75 + 0.25 * numpy.sin(2 * numpy.pi * loop_frequency * t)
    return tone * swell / len(frequencies)


def add_wrapped(track, sound, at):
    """Adds `sound` into the loop `track` from sample `at`, wrapping its tail
    round to the loop's beginning."""
    end = at + len(sound)
    if end <= len(track):
        track[at:end] += sound
        return
    head = len(track) - at
    track[at:] += sound[:head]
    add_wrapped(track, sound[head:], 0)


def menu_music():
    seconds, beat = 16.0, 0.25
    track = numpy.zeros(int(seconds * RATE))
    # Four bars of four beats: Am, F, C, G, each as a rising and falling arpeggio.
    chords = [(-12, -9, -5, 0), (-16, -12, -9, -4), (-9, -5, -2, 3), (-14, -10, -7, -2)]
    for bar, chord in enumerate(chords):
        pattern = list(chord) + [chord[1] + 12] + list(reversed(chord[1:]))
        for step in range(16):
            pitch = pattern[step % len(pattern)]
            start = int((bar * 4.0 + step * beat) * RATE)
            add_wrapped(track, 0.28 * pluck(note(pitch), 1.2, 0.35), start)
        add_wrapped(track, 0.45 * pluck(note(chord[0] - 12), 4.0, 1.2), int(bar * 4.0 * RATE))
        add_wrapped(track, 0.10 * pluck(note(chord[0] - 12), 4.0, 1.2), int((bar * 4.0 + 2.0) * RATE))
    track += 0.18 * pad([note(-12), note(-5), note(0)], seconds, 1.0 / seconds)
    return track


def loading_loop():
    seconds = 4.0
    track = 0.5 * pad([note(-9), note(-5), note(-2), note(3)], seconds, 0.5)
    # A soft shimmer: a high tone that flickers four times a second.
    t = numpy.arange(int(seconds * RATE)) / RATE
    track += 0.08 * numpy.sin(2 * numpy.pi * round(note(15) * seconds) / seconds * t) * (
        0.5 + 0.5 * numpy.sin(2 * numpy.pi * 4.0 * t))
    return track


def chime():
    tones = [pluck(note(p), 2.5, d) for p, d in ((3, 0.9), (10, 0.7), (15, 0.6))]
    sound = numpy.zeros(max(len(t) for t in tones) + int(0.24 * RATE))
    for index, tone in enumerate(tones):
        at = int(index * 0.12 * RATE)
        sound[at:at + len(tone)] += 0.35 * tone
    return sound


def sweep(f0, f1, seconds, decay):
    """A tone gliding from f0 to f1 (Hz) with a soft attack and a decay."""
    t = numpy.arange(int(seconds * RATE)) / RATE
    phase = 2 * numpy.pi * (f0 * t + (f1 - f0) * t * t / (2 * seconds))
    envelope = numpy.exp(-t / decay) * numpy.clip(t / 0.02, 0.0, 1.0)
    return (numpy.sin(phase) + 0.25 * numpy.sin(2 * phase)) * envelope


def board_sounds():
    """The board's sounds by file name: the swap and its move back, the
    falls of successive cascades (each a step higher), the opening and the
    closing of the board and the start of a level."""
    sounds = {
        'swap': sweep(520.0, 880.0, 0.16, 0.08),
        'swap_back': numpy.concatenate([pluck(note(-5), 0.12, 0.05), pluck(note(-9), 0.2, 0.07)]),
        'board_open': sweep(220.0, 660.0, 0.7, 0.35),
        'board_close': sweep(660.0, 220.0, 0.6, 0.3),
        'level_start': chime(),
    }
    for step, semitones in enumerate((0, 3, 7, 12)):
        sounds['fall_%d' % (step + 1)] = pluck(note(semitones), 0.5, 0.12) + 0.5 * pluck(note(semitones + 7), 0.5, 0.09)
    return sounds


def write_wav(path, samples):
    """Mono 16-bit PCM, scaled so the loudest sample stays below full scale."""
    peak = numpy.max(numpy.abs(samples))
    scaled = samples * (0.85 * 32767 / peak if peak > 0 else 0)
    data = numpy.round(scaled).astype('<i2').tobytes()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, 'wb') as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(data)


def main(argv):
    parser = content_files.arguments(__doc__)
    args = parser.parse_args(argv)
    outputs = content_files.Outputs(args.out, args.stamp, args.depfile)
    write_wav(outputs.path('Music/menu_theme.wav'), menu_music())
    write_wav(outputs.path('Sounds/Splash/loading_loop.wav'), loading_loop())
    write_wav(outputs.path('Sounds/Splash/title_chime.wav'), chime())
    for name, sound in board_sounds().items():
        write_wav(outputs.path('Sounds/Game/%s.wav' % name), sound)
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
