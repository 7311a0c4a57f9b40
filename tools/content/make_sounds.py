#!/usr/bin/env python3
"""The game's sounds, synthesised: the menu music (a 16-second loop of a
plucked arpeggio over a soft pad and a bass), the loading loop (a 4-second
shimmering pad), the chime under the title page, the fanfare of a trophy
earned, a firework rocket's rising whistle and its burst, and the shared
dialogs' cues: the danger tick of a level running out of time, a life won
and a life lost, the glare of the trophy-room button and the appearing of a
new epoch; the board's sounds (swaps, falls, the board opening and closing,
a level's start); the result dialogs' cues (the tick of a count, the
time bar draining into the bonus, the count done, a medal dropping to a
lesser one, a medal and a cup appearing); and the mini-puzzles' short sounds: a turn, a match, a snap into
place, a mistake and the solve.  Written as 16-bit WAV, which the audio layer
streams (music) or holds in memory (samples).

    make_sounds.py --content DIR --out DIR [--stamp FILE] [--depfile FILE]

The loops join without a click: every tone of a loop repeats a whole number
of times within it, and the notes still sounding at the loop's end carry on
at its beginning.  The noise of the fireworks comes from a generator with a
fixed seed: the same bytes on every run.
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


def trophy_fanfare():
    """A rising major arpeggio of bright plucks that ring together."""
    sound = numpy.zeros(int(2.2 * RATE))
    for index, pitch in enumerate((3, 7, 10, 15, 19)):
        tone = pluck(note(pitch), 1.6, 0.7)
        at = int(index * 0.09 * RATE)
        sound[at:at + len(tone)] += 0.3 * tone
    return sound


def noise(seconds, seed):
    return numpy.random.RandomState(seed).uniform(-1.0, 1.0, int(seconds * RATE))


def lowpass(samples, strength):
    """A one-pole smoothing: 0 passes everything, near 1 keeps only the low end."""
    out = numpy.empty_like(samples)
    level = 0.0
    for i, value in enumerate(samples):
        level = level * strength + value * (1.0 - strength)
        out[i] = level
    return out


def rocket_flight():
    """A whistle rising over a soft hiss, fading as the rocket climbs."""
    seconds = 1.2
    t = numpy.arange(int(seconds * RATE)) / RATE
    pitch = 900.0 + 1300.0 * (t / seconds) ** 0.7
    whistle = numpy.sin(2 * numpy.pi * numpy.cumsum(pitch) / RATE)
    hiss = lowpass(noise(seconds, 7), 0.6)
    envelope = numpy.clip(t / 0.05, 0.0, 1.0) * (1.0 - t / seconds) ** 0.6
    return (0.35 * whistle + 0.5 * hiss) * envelope


def rocket_burst():
    """A deep thump, a noisy crack and a tail of crackles."""
    seconds = 1.6
    t = numpy.arange(int(seconds * RATE)) / RATE
    thump = numpy.sin(2 * numpy.pi * 70.0 * t) * numpy.exp(-t / 0.12)
    crack = lowpass(noise(seconds, 11), 0.3) * numpy.exp(-t / 0.09)
    crackles = numpy.zeros_like(t)
    pops = numpy.random.RandomState(13)
    for _ in range(40):
        at = int(pops.uniform(0.12, 1.3) * RATE)
        length = int(0.012 * RATE)
        crackles[at:at + length] += pops.uniform(0.2, 0.6) * noise(0.012, at)[:len(crackles[at:at + length])]
    crackles *= numpy.exp(-t / 0.7)
    return 0.9 * thump + 0.8 * crack + 0.6 * crackles


def danger_tick():
    """A short wooden knock under a high click: the clock running out."""
    seconds = 0.18
    t = numpy.arange(int(seconds * RATE)) / RATE
    knock = numpy.sin(2 * numpy.pi * 520.0 * t) * numpy.exp(-t / 0.03)
    click = lowpass(noise(seconds, 17), 0.2) * numpy.exp(-t / 0.006)
    return 0.8 * knock + 0.5 * click


def life_add():
    """Two bright plucks a fifth apart, rising."""
    sound = numpy.zeros(int(1.0 * RATE))
    for index, pitch in enumerate((12, 19)):
        tone = pluck(note(pitch), 0.8, 0.3)
        at = int(index * 0.08 * RATE)
        sound[at:at + len(tone)] += 0.4 * tone
    return sound


def life_lose():
    """A low pluck falling a minor third."""
    sound = numpy.zeros(int(1.0 * RATE))
    for index, pitch in enumerate((-2, -5)):
        tone = pluck(note(pitch), 0.8, 0.35)
        at = int(index * 0.14 * RATE)
        sound[at:at + len(tone)] += 0.4 * tone
    return sound


def trophy_glare():
    """A shimmer: high plucks in quick succession over a breath of noise."""
    sound = numpy.zeros(int(1.2 * RATE))
    for index, pitch in enumerate((24, 27, 31, 36)):
        tone = pluck(note(pitch), 0.7, 0.25)
        at = int(index * 0.05 * RATE)
        sound[at:at + len(tone)] += 0.25 * tone
    t = numpy.arange(len(sound)) / RATE
    return sound + 0.08 * lowpass(noise(1.2, 19), 0.5) * numpy.exp(-t / 0.3)


def epoch_appear():
    """A swelling chord that opens into a ringing arpeggio."""
    seconds = 2.4
    t = numpy.arange(int(seconds * RATE)) / RATE
    swell = sum(numpy.sin(2 * numpy.pi * note(p) * t) for p in (-9, -5, -2)) / 3.0
    swell *= numpy.clip(t / 0.8, 0.0, 1.0) * numpy.exp(-numpy.clip(t - 0.8, 0.0, None) / 0.5)
    sound = 0.5 * swell
    for index, pitch in enumerate((3, 7, 10, 15)):
        tone = pluck(note(pitch), 1.5, 0.6)
        at = int((0.7 + index * 0.1) * RATE)
        end = min(len(sound), at + len(tone))
        sound[at:end] += 0.3 * tone[:end - at]
    return sound


def noise_burst(seconds, decay, colour):
    """A decaying burst of filtered noise from a fixed sequence (no random
    source): `colour` low-passes it, 0 white to near 1 dull."""
    n = int(seconds * RATE)
    sequence = numpy.sin(numpy.arange(n) * 12.9898) * 43758.5453
    raw = sequence - numpy.floor(sequence) - 0.5
    out = numpy.zeros(n)
    level = 0.0
    for i in range(n):
        level = colour * level + (1.0 - colour) * raw[i]
        out[i] = level
    t = numpy.arange(n) / RATE
    return out * numpy.exp(-t / decay)


def puzzle_turn():
    """A card or ring turning: a short swish with a soft click."""
    return noise_burst(0.18, 0.05, 0.6) + 0.3 * pluck(note(12), 0.18, 0.02)


def puzzle_match():
    """Two rising bell notes."""
    sound = numpy.zeros(int(0.9 * RATE))
    for index, pitch in enumerate((7, 14)):
        tone = pluck(note(pitch), 0.7, 0.25)
        at = int(index * 0.09 * RATE)
        sound[at:at + len(tone)] += 0.5 * tone
    return sound


def puzzle_snap():
    """A piece knocking into place: a dull wooden knock."""
    return noise_burst(0.12, 0.025, 0.85) + 0.6 * pluck(note(-17), 0.12, 0.03)


def puzzle_mistake():
    """A low, falling double buzz."""
    t = numpy.arange(int(0.4 * RATE)) / RATE
    frequency = note(-21) * (1.0 - 0.15 * t / 0.4)
    buzz = numpy.sign(numpy.sin(2 * numpy.pi * numpy.cumsum(frequency) / RATE)) * 0.3
    return buzz * (numpy.exp(-((t - 0.08) / 0.05) ** 2) + numpy.exp(-((t - 0.26) / 0.05) ** 2))


def puzzle_solved():
    """A bright arpeggio up a major chord."""
    tones = [pluck(note(p), 1.6, 0.5) for p in (3, 7, 10, 15)]
    sound = numpy.zeros(int(0.3 * RATE) + max(len(t) for t in tones))
    for index, tone in enumerate(tones):
        at = int(index * 0.08 * RATE)
        sound[at:at + len(tone)] += 0.3 * tone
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


def result_sounds():
    """The result dialogs' cues by file name: a soft tick for each step of a
    count, the time bar draining (a falling wash of noise), the count done
    (a bright two-note chime), a medal dropping to a lesser one (two falling
    notes), a medal appearing (a ringing shimmer) and a cup won (a rising
    fanfare of plucks over a swell)."""
    t_cup = numpy.arange(int(1.8 * RATE)) / RATE
    swell = sum(numpy.sin(2 * numpy.pi * note(p) * t_cup) for p in (-12, -5, 0)) / 3.0
    swell *= numpy.clip(t_cup / 0.4, 0.0, 1.0) * numpy.exp(-numpy.clip(t_cup - 0.4, 0.0, None) / 0.5)
    cup = 0.4 * swell
    for index, pitch in enumerate((0, 4, 7, 12, 16)):
        tone = pluck(note(pitch), 1.2, 0.45)
        at = int(index * 0.09 * RATE)
        end = min(len(cup), at + len(tone))
        cup[at:end] += 0.3 * tone[:end - at]
    done = numpy.zeros(int(1.0 * RATE))
    for index, pitch in enumerate((12, 19)):
        tone = pluck(note(pitch), 0.8, 0.3)
        at = int(index * 0.12 * RATE)
        done[at:at + len(tone)] += 0.5 * tone
    drop = numpy.concatenate([pluck(note(7), 0.16, 0.06), pluck(note(2), 0.3, 0.1)])
    return {
        'count_tick': 0.6 * pluck(note(24), 0.06, 0.015),
        'water_flush': noise_burst(0.9, 0.35, 0.9) + 0.2 * sweep(700.0, 180.0, 0.9, 0.4),
        'count_done': done,
        'medal_drop': drop,
        'medal_appear': trophy_glare(),
        'cup_gain': cup,
    }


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
    write_wav(outputs.path('Sounds/Common/trophy_won.wav'), trophy_fanfare())
    write_wav(outputs.path('Sounds/Common/rocket_flight.wav'), rocket_flight())
    write_wav(outputs.path('Sounds/Common/rocket_burst.wav'), rocket_burst())
    write_wav(outputs.path('Sounds/Common/danger_tick.wav'), danger_tick())
    write_wav(outputs.path('Sounds/Common/life_add.wav'), life_add())
    write_wav(outputs.path('Sounds/Common/life_lose.wav'), life_lose())
    write_wav(outputs.path('Sounds/Common/trophy_glare.wav'), trophy_glare())
    write_wav(outputs.path('Sounds/Common/epoch_appear.wav'), epoch_appear())
    for name, sound in (('turn', puzzle_turn()), ('match', puzzle_match()), ('snap', puzzle_snap()),
                        ('mistake', puzzle_mistake()), ('solved', puzzle_solved())):
        write_wav(outputs.path('Sounds/Puzzles/%s.wav' % name), sound)
    for name, sound in board_sounds().items():
        write_wav(outputs.path('Sounds/Game/%s.wav' % name), sound)
    for name, sound in result_sounds().items():
        write_wav(outputs.path('Sounds/Game/Results/%s.wav' % name), sound)
    outputs.finish([])


if __name__ == '__main__':
    content_files.run(main)
