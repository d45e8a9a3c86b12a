#pragma once
// Speed of sound in pure water.

// In m/s for temperature T in degrees Celsius and pressure P (bar): the zero-pressure
// polynomial of degree 5 in T and the first-order pressure term of the pure-water equation
// (ITS-90 coefficients); no higher pressure terms, no salinity.
double sound_speed(double P, double T);
// sound_speed(0, T).
double sound_speed_0(float T);
