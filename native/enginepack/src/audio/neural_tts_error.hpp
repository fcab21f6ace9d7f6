#pragma once
// The error family of neural speech synthesis lives with speech synthesis; the
// WAV stretch raises its inferenceFailed case when the time-stretch yields nothing.
#include "synthesis/neural_tts_error.hpp"
