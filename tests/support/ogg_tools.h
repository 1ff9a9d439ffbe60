// Real Ogg Vorbis fixtures made at test time by Debian's own tools: tones from sox, encoded by
// oggenc with a fixed serial number and no dither, so every run makes the same bytes, and
// decoded independently of the engine by oggdec.
#pragma once

#include <string>
#include <vector>

namespace qztest {

// Runs a program with an argument vector (no shell), its output discarded; true when it ran
// and exited with 0.
bool RunTool(std::vector<std::string> const& argv);

// Writes an Ogg Vorbis tone at path: a sine of frequency Hz, at half scale, of the given length
// in seconds; a stereo tone has 1.5 times the frequency on its right side. False when sox or
// oggenc failed.
bool MakeTone(std::string const& path, int rate, int channels, double seconds,
              double frequency = 440.0);

// The whole file as signed 16-bit little-endian PCM, as oggdec writes it; empty on failure.
std::string DecodeWithOggdec(std::string const& path);

// The Ogg pages of a file, each as its bytes, in file order.
std::vector<std::string> OggPages(std::string const& bytes);

}  // namespace qztest
