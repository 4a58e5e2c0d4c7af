#include "tools/mkdata/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace mkdata {
namespace {

constexpr double kRate = 8287.0;  // playback rate of a sample at C-2 (period 428)
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A fixed noise source, so every build makes the same drums.
class Noise {
 public:
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

std::vector<int8_t> ToSamples(const std::vector<double>& wave, double gain) {
  std::vector<int8_t> out(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    const long v = std::clamp(std::lround(wave[i] * gain * 127.0), -127L, 127L);
    out[i] = static_cast<int8_t>(v);
  }
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

// A one-shot sample: silent first word, as players expect without a loop.
ModSample OneShot(const char* name, std::vector<double> wave, double gain) {
  wave.insert(wave.begin(), 2, 0.0);
  return {name, ToSamples(wave, gain), 64, 0, 0};
}

ModSample Kick() {
  std::vector<double> wave(static_cast<size_t>(0.30 * kRate));
  double phase = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double frequency = 45.0 + 110.0 * std::exp(-t * 28.0);
    phase += kTwoPi * frequency / kRate;
    wave[i] = std::sin(phase) * std::exp(-t * 9.0) + (t < 0.004 ? 0.4 : 0.0);
  }
  return OneShot("kick", wave, 0.95);
}

ModSample Snare() {
  Noise noise;
  std::vector<double> wave(static_cast<size_t>(0.22 * kRate));
  double low = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.Next();
    low += 0.45 * (n - low);
    const double tone = std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0);
    wave[i] = (0.75 * (n - 0.5 * low) * std::exp(-t * 14.0) + 0.6 * tone);
  }
  return OneShot("snare", wave, 0.9);
}

// Hats are played an octave up (C-3), so they are made at twice the rate.
ModSample Hat(const char* name, double decay, double length) {
  Noise noise;
  std::vector<double> wave(static_cast<size_t>(length * 2 * kRate));
  double previous = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / (2 * kRate);
    const double n = noise.Next();
    wave[i] = (n - previous) * 0.5 * std::exp(-t * decay);  // high-passed noise
    previous = n;
  }
  return OneShot(name, wave, 0.8);
}

// Saw-ish bass with a closing low-pass over its first half second, then a
// loop of whole cycles of the settled tone.
ModSample Bass() {
  constexpr int kCycle = 64;
  constexpr int kAttackCycles = 64;
  constexpr int kLoopCycles = 4;
  std::vector<double> wave;
  double state = 0, state2 = 0;
  for (int i = 0; i < kCycle * (kAttackCycles + kLoopCycles); ++i) {
    const double phase = static_cast<double>(i % kCycle) / kCycle;
    const double saw = 2.0 * phase - 1.0;
    const double square = phase < 0.5 ? 0.6 : -0.6;
    const int cycle = std::min(i / kCycle, kAttackCycles);
    const double cutoff = 0.08 + 0.5 * std::exp(-cycle / 10.0);
    state += cutoff * (0.7 * saw + 0.3 * square - state);
    state2 += cutoff * (state - state2);
    wave.push_back(state2);
  }
  ModSample sample{"bass", ToSamples(wave, 1.6), 64, 0, 0};
  sample.loop_start = kCycle * kAttackCycles;
  sample.loop_length = kCycle * kLoopCycles;
  return sample;
}

// Three saws of 63, 64 and 65 cycles in one loop: the beating of a detuned
// ensemble that repeats seamlessly.
ModSample Pad() {
  constexpr int kLength = 2048;
  std::vector<double> wave(kLength);
  const int cycles[] = {63, 64, 65};
  for (int i = 0; i < kLength; ++i) {
    double sum = 0;
    for (int c : cycles) {
      const double phase = std::fmod(static_cast<double>(i) * c / kLength, 1.0);
      sum += 2.0 * phase - 1.0;
    }
    wave[static_cast<size_t>(i)] = sum / 3.0;
  }
  // Soften with a low-pass run twice around the loop, so its end meets its start.
  std::vector<double> soft(kLength);
  double state = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kLength; ++i) {
      state += 0.35 * (wave[static_cast<size_t>(i)] - state);
      soft[static_cast<size_t>(i)] = state;
    }
  }
  ModSample sample{"pad", ToSamples(soft, 1.3), 64, 0, kLength};
  return sample;
}

// A square whose pulse width sweeps once around the loop.
ModSample Lead() {
  constexpr int kCycle = 32;
  constexpr int kCycles = 48;
  std::vector<double> wave;
  for (int c = 0; c < kCycles; ++c) {
    const double width = 0.5 + 0.3 * std::sin(kTwoPi * c / kCycles);
    for (int i = 0; i < kCycle; ++i) {
      wave.push_back(static_cast<double>(i) / kCycle < width ? 0.7 : -0.7);
    }
  }
  return {"lead", ToSamples(wave, 1.0), 64, 0, kCycle * kCycles};
}

// A soft bell for the intro: a few inharmonic partials fading out.
ModSample Bell() {
  std::vector<double> wave(static_cast<size_t>(1.4 * kRate));
  const double base = kRate / 32.0;  // C at the C-2 rate
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    wave[i] = (std::sin(kTwoPi * base * t) * std::exp(-t * 2.5) +
               0.5 * std::sin(kTwoPi * base * 2.76 * t) * std::exp(-t * 5.0) +
               0.25 * std::sin(kTwoPi * base * 5.4 * t) * std::exp(-t * 9.0));
  }
  return OneShot("bell", wave, 0.6);
}

// The song's last chord, struck once and left to ring: a minor triad with its
// octave, each voice a few soft harmonics slightly detuned from the others,
// dying away by itself. At its lowest (an octave under C-2) it falls 40 dB in
// about 2.7 s and ends in silence, so the song can end without a fade.
ModSample LastChord() {
  constexpr double kDecay = 3.0;  // per second at the C-2 rate
  const double base = kRate / 32.0;
  const double voices[][2] = {{1.0, 1.0}, {1.1892, 0.7}, {1.4983, 0.8}, {2.0, 0.5}, {0.5, 0.9}};
  const double detune[] = {1.0, 1.003, 0.997, 1.002, 0.999};
  std::vector<double> wave(static_cast<size_t>(std::log(500.0) / kDecay * kRate));
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double sum = 0;
    for (size_t v = 0; v < std::size(voices); ++v) {
      const double f = base * voices[v][0] * detune[v];
      for (int h = 1; h <= 4; ++h) sum += voices[v][1] * std::sin(kTwoPi * f * h * t) / h;
    }
    wave[i] = sum * std::min(1.0, t / 0.01) * std::exp(-t * kDecay) / 4.0;
  }
  return OneShot("last chord", wave, 0.9);
}

}  // namespace

std::vector<ModSample> MakeInstruments() {
  std::vector<ModSample> samples = {Kick(),
                                    Snare(),
                                    Hat("closed hat", 60.0, 0.08),
                                    Hat("open hat", 9.0, 0.35),
                                    Bass(),
                                    Pad(),
                                    Lead(),
                                    Bell(),
                                    LastChord()};
  // The mix: default volumes, which notes without a volume of their own use.
  const int volumes[] = {64, 60, 40, 36, 60, 44, 42, 48, 56};
  for (size_t i = 0; i < samples.size(); ++i) samples[i].volume = volumes[i];
  return samples;
}

}  // namespace mkdata
