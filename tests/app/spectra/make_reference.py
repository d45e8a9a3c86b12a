#!/usr/bin/env python3
"""Writes spectrum_reference.h, the reference numbers of the spectrum tests.

How the numbers were made: the inputs are single-precision samples of small bursts; every
reference is computed in double precision from those singles with numpy (FFT) and
scipy.signal.hilbert (envelope), on the same zero-padded block the program transforms: N the
smallest power of two not below the stretch's steps m, the m + 1 samples from element
(N - m) div 2 on, as far as they fit. Frequencies and gains follow the program's single
precision steps (spacing, Nyquist frequency, bin spacing, band limits, edge softness).

Needs Debian's python3 with python3-numpy and python3-scipy, only to regenerate the header,
never to build or test:
    /usr/bin/python3 make_reference.py > spectrum_reference.h
"""

import numpy as np
from scipy.signal import hilbert

f32 = np.float32


def block(x, lo, hi):
    m = hi - lo
    n = 1
    while n < m:
        n *= 2
    lead = max(0, (n - m) // 2)
    b = np.zeros(n)
    count = min(m + 1, n - lead)
    b[lead:lead + count] = x[lo:lo + count].astype(np.float64)
    return b, n, lead, m


def axis(n, dx):
    fftmax = f32(1) / (f32(2) * f32(dx))
    dfft = f32(2) * fftmax / f32(n)
    return np.arange(n // 2, dtype=np.float32) * dfft, dfft


def gains(n, dx, middle, width, slope, slopefak):
    x, _ = axis(n, dx)
    p = 10.0 ** round(slopefak)
    d = 1 if slope >= 0 else -1
    c = float(f32(max(abs(slope / p), 1e-9)))
    lo = float(f32(middle - width / 2))
    hi = float(f32(middle + width / 2))
    xd = x.astype(np.float64)
    g = (((np.tanh((xd - lo) / c) - np.tanh((xd - hi) / c) - 1) * d + 1) / 2).astype(np.float32)
    if g.max() > 0:
        g = g / g.max()
    full = np.zeros(n, dtype=np.float32)
    full[:n // 2] = g
    for i in range(1, n // 2):
        full[n - i] = g[i]
    full[n // 2] = 0
    return full


def magnitudes(b, n):
    return np.abs(np.fft.fft(b))[:n // 2] * (1000.0 / (2 * n))


def filtered(b, g, lead, m, n, mode):
    y = np.fft.ifft(np.fft.fft(b) * g)  # numpy's inverse divides by N, as the program does
    y = y[lead:lead + min(m, n - lead)]
    return np.abs(y) if mode == "abs" else y.real + y.imag


def burst(count, offset, amp, f_mhz, centre, width, dx, cos=False):
    t = np.arange(count) * dx
    wave = np.cos if cos else np.sin
    return (offset + amp * wave(2 * np.pi * f_mhz * t) * np.exp(-((t - centre) / width) ** 2)).astype(np.float32)


def emit(name, values, kind):
    suffix = "f" if kind == "float" else ""
    fmt = "{:.9g}" if kind == "float" else "{:.12g}"
    items = [fmt.format(float(v)) + suffix for v in values]
    lines = []
    for i in range(0, len(items), 6):
        lines.append("    " + ", ".join(items[i:i + 6]) + ",")
    print(f"inline constexpr {kind} {name}[] = {{")
    print("\n".join(lines))
    print("};")


def main():
    dx = 0.01
    print("#pragma once")
    print("// Reference numbers of the spectrum tests, written by make_reference.py (see there how")
    print("// they were made). Do not edit by hand.")
    print()
    print("namespace spectrum_ref {")
    print()
    print("inline constexpr float dx_mys = 0.01f;")
    print()

    # A burst with an offset over samples 3..23 (m 20, N 32, lead 6).
    sig_a = burst(30, 0.25, 0.8, 12.5, 0.13, 0.05, dx)
    b, n, lead, m = block(sig_a, 3, 23)
    print("// Burst with an offset; stretch 3..23.")
    emit("sig_a", sig_a, "float")
    spec_a = magnitudes(b, n)
    emit("spec_a", spec_a, "double")
    # Pass band 10..20 MHz, edges 2 MHz; and the same band removed.
    g_pass = gains(n, dx, 15, 10, 2, 0)
    emit("gain_pass", g_pass[:n // 2], "double")
    emit("pass_out", filtered(b, g_pass, lead, m, n, "real"), "double")
    emit("pass_spec", np.abs(np.fft.fft(b) * g_pass)[:n // 2] * (1000.0 / (2 * n)), "double")
    g_stop = gains(n, dx, 15, 10, -2, 0)
    emit("gain_stop", g_stop[:n // 2], "double")
    emit("stop_out", filtered(b, g_stop, lead, m, n, "real"), "double")
    print()

    # An odd stretch: samples 2..15 (m 13, N 16, lead 1).
    sig_b = burst(20, -0.1, 0.5, 20.0, 0.08, 0.04, dx)
    b, n, lead, m = block(sig_b, 2, 15)
    print("// Odd stretch 2..15.")
    emit("sig_b", sig_b, "float")
    emit("spec_b", magnitudes(b, n), "double")
    print()

    # Envelope of a burst riding on an offset, samples 4..44 (m 40, N 64, lead 12), against
    # scipy's analytic signal of the same block; then low-passed (band centred on 0).
    sig_c = burst(50, 0.4, 0.6, 9.0, 0.24, 0.08, dx, cos=True)
    b, n, lead, m = block(sig_c, 4, 44)
    env_block = np.abs(hilbert(b))
    env = env_block[lead:lead + m]
    print("// Burst on an offset; stretch 4..44; envelope, then the envelope low-passed.")
    emit("sig_c", sig_c, "float")
    emit("env_c", env, "double")
    eb = np.zeros(n)
    eb[lead:lead + m] = env.astype(np.float32)
    g_low = gains(n, dx, 0, 10, 5, 0)
    emit("env_c_low", filtered(eb, g_low, lead, m, n, "abs"), "double")
    print()

    # Cepstrum: the transform of spec_a (16 values, range 0..16, so the 17th sample lies
    # past the array) at spacing dfft (3.125 MHz -> 0.02 us bins), with abs.
    spec_in = spec_a.astype(np.float32)
    _, dfft_a = axis(32, dx)
    padded = np.append(spec_in, np.float32(0))  # element 16 does not exist: it counts as 0
    b, n, lead, m = block(padded, 0, 16)
    print("// Cepstrum of spec_a (as singles), range 0..16, spacing dfft of stretch a.")
    print(f"inline constexpr float dfft_a = {float(dfft_a):.9g}f;")
    emit("cep", magnitudes(b, n), "double")
    g_cep = gains(n, float(dfft_a), 0.05, 0.06, 1, 2)
    emit("cep_gain", g_cep[:n // 2], "double")
    emit("cep_out", filtered(b, g_cep, lead, m, n, "abs"), "double")
    print()
    print("} // namespace spectrum_ref")


if __name__ == "__main__":
    main()
