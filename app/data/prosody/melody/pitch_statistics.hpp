#pragma once
// Robust statistics over pitch (F0) values that the intonation verdicts rest on.

#include <QList>

namespace tarvello::app {

// Median of a non-empty list; the input is left as it is.
double medianOf(const QList<double>& values);

// The value at fraction p (0..1) of an ascending list, linearly interpolated; 0 when empty.
double percentileOf(const QList<double>& ascending, double p);

// 90th minus 10th percentile of the values (any order); 0 when empty.
double robustRangeOf(const QList<double>& values);

// A frame of an F0 contour is voiced when it is finite and above 0 Hz.
bool isVoicedF0(double hz);

// 12 × log2(hz ÷ reference).
double semitonesFrom(double hz, double reference);

}  // namespace tarvello::app
