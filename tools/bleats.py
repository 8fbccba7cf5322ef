"""bleat3/4/5.wav: three sheep voices saying "baa".

Additive synthesis of a voiced source: every harmonic of the pitch is
weighted by a glottal roll-off and by the vocal tract's formant resonances,
which glide from a closed-lip "b" into an open "a".  The bleating shake is a
strong tremolo with a matching vibrato at 6-8 Hz.  A little breath noise
shaped by the same formants keeps it from sounding like an organ.
"""

import io
import wave

import numpy as np

RATE = 22050
PEAK = 10 ** (-3.0 / 20.0)   # -3 dBFS

VOICES = {
    # a mid-sized ewe
    "bleat3.wav": dict(seed=3, dur=0.72, f0=300.0, rate=7.0, vib=1.1, trem=0.55,
                       formants=((760, 90), (1180, 110), (2500, 170), (3400, 250)),
                       breath=0.05, slide=-2.0),
    # a lamb: higher, shorter, quicker shake
    "bleat4.wav": dict(seed=4, dur=0.55, f0=390.0, rate=7.8, vib=1.4, trem=0.6,
                       formants=((860, 100), (1320, 120), (2800, 190), (3700, 260)),
                       breath=0.04, slide=-1.0),
    # an old ram: low, long and rough
    "bleat5.wav": dict(seed=5, dur=0.92, f0=215.0, rate=6.2, vib=0.9, trem=0.5,
                       formants=((680, 110), (1060, 120), (2350, 180), (3200, 260)),
                       breath=0.06, slide=-3.0),
}

# formants of the lips just opening from a "b"
B_FORMANTS = (320.0, 850.0, 2200.0, 3200.0)


def _resonance(f, fc, bw):
    """Magnitude of a band-pass resonance, 1 at its centre."""
    q = fc / bw
    x = np.maximum(f, 1.0) / fc
    return 1.0 / np.sqrt(1.0 + (q * (x - 1.0 / x)) ** 2)


# Formants are mixed in parallel, each with its own level: the upper ones
# stay loud enough for the bright, nasal buzz of a bleat.
FORMANT_GAINS = (1.0, 0.8, 0.35, 0.18)


def _smooth_random(rng, n, cutoff_hz):
    """Gently wandering noise of unit size, for jitter and shimmer."""
    step = max(1, int(RATE / cutoff_hz))
    pts = rng.normal(0.0, 1.0, n // step + 3)
    return np.interp(np.arange(n) / step, np.arange(len(pts)), pts)


def synth(v):
    rng = np.random.default_rng(v["seed"])
    n = int(round(v["dur"] * RATE))
    t = np.arange(n) / RATE
    u = t / v["dur"]                      # 0..1 through the call

    # mouth opening: "b" -> "a" in the first 80 ms
    open_ = np.clip(t / 0.08, 0.0, 1.0)
    open_ = 0.5 - 0.5 * np.cos(np.pi * open_)

    # the shake starts a moment after the onset and deepens a little
    shake_amt = np.clip((t - 0.06) / 0.12, 0.0, 1.0) * (0.8 + 0.2 * u)
    wob = np.sin(2 * np.pi * v["rate"] * t - np.pi / 2)

    semis = (v["slide"] * u ** 2            # pitch sags towards the end
             + 1.5 * np.exp(-t / 0.05)      # and starts a touch high
             + v["vib"] * shake_amt * wob
             + 0.15 * _smooth_random(rng, n, 30.0))
    f0 = v["f0"] * 2.0 ** (semis / 12.0)
    phase = 2 * np.pi * np.cumsum(f0) / RATE

    forms = [(b + (f - b) * open_, bw) for (f, bw), b in zip(v["formants"], B_FORMANTS)]
    out = np.zeros(n)
    # scattered harmonic phases: the same sound with a lower crest factor,
    # so it is louder at the same peak level
    offsets = rng.uniform(0.0, 2 * np.pi, 64)
    k = 1
    while k * f0.min() < 0.45 * RATE:
        fk = k * f0
        tract = sum(g * _resonance(fk, fc, bw) for g, (fc, bw) in zip(FORMANT_GAINS, forms))
        amp = k ** -0.5 * tract * (fk < 0.45 * RATE)
        out += amp * np.sin(k * phase + offsets[k % 64])
        k += 1

    # breath: white noise through the steady formants
    noise = rng.normal(0.0, 1.0, n)
    spectrum = np.fft.rfft(noise)
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    shape = sum(g * _resonance(freqs, fc, bw * 2.0)
                for g, (fc, bw) in zip(FORMANT_GAINS, v["formants"]))
    breath = np.fft.irfft(spectrum * shape, n)
    breath *= np.std(out) / (np.std(breath) + 1e-12) * v["breath"] * 4.0

    voice = out + breath
    trem = 1.0 - v["trem"] * shake_amt * (0.5 - 0.5 * wob)
    shimmer = 1.0 + 0.06 * _smooth_random(rng, n, 40.0)

    # envelope: quick onset, hold, long release; ends exactly at zero
    attack = np.clip(t / 0.03, 0.0, 1.0)
    release = np.clip((v["dur"] - t) / 0.16, 0.0, 1.0)
    env = (0.5 - 0.5 * np.cos(np.pi * attack)) * (0.5 - 0.5 * np.cos(np.pi * release))
    sig = voice * trem * shimmer * env
    sig[0] = sig[-1] = 0.0
    sig *= PEAK / np.max(np.abs(sig))
    return np.rint(sig * 32767.0).astype(np.int16)


def wav_bytes(samples):
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.astype("<i2").tobytes())
    return buf.getvalue()


def make_bleats():
    return {name: wav_bytes(synth(v)) for name, v in VOICES.items()}
