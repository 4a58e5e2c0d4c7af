/*
 * Composes the four-channel soundtrack row by row from the timeline in song.h and returns it as a
 * Module. Composer walks the orders, switches section where a cue's position comes up, and hands
 * each row to Row, which calls the drum, bass, pad and lead writers; these read text patterns and
 * the bar's chord. Bars are counted from the section's start, not the order's, so the music runs
 * on over pattern ends. Voices borrow channels at times: bells take the drums' and the drone takes
 * the lead's. Compose must run before Finish, since until then the patterns are empty.
 */
#include "tools/mkdata/song.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdata/instruments.h"

namespace mkdata::song {
namespace {

// Must match the length of the string in Fill, which is indexed with kFillRows minus the rows
// left, 0 to 7.
constexpr int kFillRows = 8;
// The outro's last four bars keep only a half-time kick under the tune; the
// bar after them is the last chord.
constexpr int kOutroCalmBar = kOutroBars - 4;
enum Channel : int { kDrums = 0, kBassChannel = 1, kPadChannel = 2, kLeadChannel = 3 };

// ProTracker periods of octaves 1-3, C to B.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Semitones above C.
enum Pitch : int {
  C = 0,
  Cs = 1,
  D = 2,
  Ds = 3,
  E = 4,
  F = 5,
  Fs = 6,
  G = 7,
  Gs = 8,
  A = 9,
  As = 10,
  B = 11
};

// A major or minor triad: the flag picks a third of 3 or 4 semitones, and the fifth lies 7 above
// the root in both.
struct Chord {
  int root;  // semitone above C
  bool minor;
};

constexpr Chord Dm{D, true}, Bb{As, false}, Cmaj{C, false}, Am{A, true}, Fmaj{F, false},
    Gm{G, true}, Amaj{A, false};

// Chords per bar of each section, repeated as long as the section lasts.
std::vector<Chord> Progression(Section section) {
  switch (section) {
    case Section::kIntro:
      return {Dm, Bb, Gm, Amaj};
    case Section::kGroove:
      return {Dm, Bb, Cmaj, Am};
    case Section::kLandscape:
      return {Dm, Bb, Cmaj, Am};
    case Section::kBreakdown:
      return {Bb, Fmaj, Gm, Dm};
    case Section::kBuild:
      return {Amaj};
    case Section::kLift:
      return {Fmaj, Cmaj, Dm, Bb};
    case Section::kTheme:
      return {Dm, Bb, Fmaj, Cmaj};
    case Section::kOutro:
      return {Bb, Cmaj, Dm, Dm};
  }
  return {Dm};
}

// Melodies, one string of 16 steps per bar: a note is a name, an optional '#'
// and a ProTracker octave (1-3); "." holds, "-" silences.
const std::vector<std::string>& Melody(Section section) {
  // Static, so that the references handed out stay valid. Bars past the last string start again
  // from the first, as Step wraps them.
  static const std::vector<std::string> kLandscape = {
      "d2 . . . f2 . a2 . . . g2 . f2 . e2 .",  "f2 . . . . . d2 . . . . . - . . .",
      "e2 . . . g2 . c3 . . . a#2 . a2 . g2 .", "a2 . . . . . . . e2 . . . - . . .",
      "a2 . . . g2 . f2 . . . e2 . f2 . a2 .",  "d3 . . . . . a#2 . . . . . f2 . . .",
      "g2 . . . e2 . c2 . . . e2 . g2 . . .",   "e2 . . . . . . . a1 . . . - . . ."};
  static const std::vector<std::string> kTheme = {
      "a2 . . . . . . . d3 . . . c3 . a2 .",   "a#2 . . . . . . . f2 . . . . . . .",
      "a2 . . . c3 . . . f3 . . . e3 . c3 .",  "e3 . . . . . . . d3 . . . c3 . . .",
      "d3 . . . . . f3 . e3 . d3 . c3 . a2 .", "a#2 . . . d3 . . . f3 . . . . . . .",
      "f3 . . . e3 . c3 . a2 . . . c3 . . .",  "g2 . . . . . . . . . . . - . . ."};
  static const std::vector<std::string> kOutro = {
      "f2 . . . . . d2 . . . . . a#1 . . .", "g2 . . . . . e2 . . . . . c2 . . .",
      "a2 . . . . . . . f2 . . . e2 . d2 .", "d2 . . . . . . . . . . . - . . ."};
  static const std::vector<std::string> kNone;
  switch (section) {
    case Section::kLandscape:
      return kLandscape;
    case Section::kTheme:
      return kTheme;
    case Section::kOutro:
      return kOutro;
    default:
      return kNone;
  }
}

// Bell lines over the intro's and the breakdown's drones.
const std::vector<std::string>& BellMelody(Section section) {
  static const std::vector<std::string> kIntro = {
      "a2 . . . . . . . d3 . . . . . . .", "f3 . . . . . . . d3 . . . a#2 . . .",
      "a#2 . . . . . . . d3 . . . g3 . . .", "e3 . . . . . . . c#3 . . . a2 . . ."};
  static const std::vector<std::string> kBreakdown = {
      "d3 . . f3 . . a#2 . . . . . f3 . . .", "c3 . . f3 . . a3 . . . . . g3 . . .",
      "d3 . . g3 . . a#3 . . . . . a3 . . .", "a2 . . d3 . . f3 . . . . . e3 . . ."};
  static const std::vector<std::string> kNone;
  switch (section) {
    case Section::kIntro:
      return kIntro;
    case Section::kBreakdown:
      return kBreakdown;
    default:
      return kNone;
  }
}

// The word of a melody at one step of one bar; "." past its end or without one.
std::string Step(const std::vector<std::string>& melody, int bar, int step) {
  // Counts words from the start of the bar's string, so a bar with fewer than 16 words holds to
  // its end. In a melody of 8 bars, bar 9 reads the second string.
  if (melody.empty()) return ".";
  std::istringstream words(melody[static_cast<size_t>(bar) % melody.size()]);
  std::string word = ".";
  for (int i = 0; i <= step; ++i) {
    if (!(words >> word)) return ".";
  }
  return word;
}

bool IsNote(const std::string& word) {
  return word != "." && word != "-";
}

// A letter's position in kNames is its semitone above C, with blanks where the sharps lie. "a#2"
// gives (2 - 1) * 12 + 9 + 1 = 22, which is period 240. An unknown letter, a wrong word length and
// an index outside 0 to 35 are rejected before the table is read.
int NotePeriod(const std::string& word) {
  static const std::string kNames = "c d ef g a b";
  const size_t semitone = kNames.find(word.empty() ? '?' : word[0]);
  const bool sharp = word.size() == 3 && word[1] == '#';
  const int octave = word.empty() ? 0 : word.back() - '0';
  const int index = (octave - 1) * 12 + static_cast<int>(semitone) + (sharp ? 1 : 0);
  if (semitone == std::string::npos || word.size() != (sharp ? 3u : 2u) || index < 0 ||
      index >= 36) {
    throw std::logic_error("song: \"" + word + "\" is not a note of octaves 1-3");
  }
  return kPeriods[index];
}

// Drum steps: K kick, S snare, h closed hat, o open hat, "." nothing.
const char* DrumBar(Section section, int bar) {
  // Bars 3, 7, 11 and so on, counted from the section's start, get the variation. Every string
  // needs 16 characters, since Drums indexes it by step without a check.
  const bool fill = bar % 4 == 3;
  switch (section) {
    case Section::kIntro:
      return "................";
    case Section::kGroove:
    case Section::kLandscape:
    case Section::kTheme:
      return fill ? "K.h.S.h.K.hKS.SS" : "K.h.S.h.K.hKS.ho";
    case Section::kLift:
      return fill ? "K.hKS.h.K.hKSSSS" : "K.hhS.hhK.hhS.ho";
    case Section::kBreakdown:
      return "..h...h...h...o.";
    case Section::kBuild:
      return "SSSSSSSSSSSSSSSS";
    case Section::kOutro:
      return bar < kOutroCalmBar ? "K.h.S.h.K.h.S.h." : "K.......K.......";
  }
  return "................";
}

// Bass steps: R root, O root an octave up, F fifth, "." hold.
const char* BassBar(Section section, int bar) {
  switch (section) {
    case Section::kIntro:
      return bar >= 8 ? "R..............." : "................";
    case Section::kBreakdown:
      return "R.......F.......";
    case Section::kBuild:
      return "R.R.R.R.R.R.R.R.";
    case Section::kOutro:
      return "R..R..O.R..R..F.";
    default:
      return "R..R..O.R.R.O.RF";
  }
}

// Holds one pattern per order, so orders share no rows and a cell can be written without changing
// another place in the song. A second Compose would throw, because it finds the tempo command
// already in the first bass cell.
class Composer {
 public:
  Composer() : patterns_(static_cast<size_t>(kOrderCount)) {}

  Module Finish() {
    Module module;
    module.title = "tovek";
    module.samples = MakeInstruments();
    for (int i = 0; i < kOrderCount; ++i) module.orders.push_back(i);
    module.patterns = patterns_;
    return module;
  }

  void Compose() {
    size_t cue = 0;
    int section_row = 0;
    for (int order = 0; order < kOrderCount; ++order) {
      const int rows = kOrderRows[order];
      if (rows < 1 || rows > kPatternRows) throw std::logic_error("song: order with bad row count");
      for (int row = 0; row < rows; ++row) {
        // Only the next cue is compared, so kCues must be in playing order and each cue must lie
        // on a row that is played. A cue at row 40 of an order cut to 40 rows would not match, and
        // the song would stay in the old section from there on.
        if (cue + 1 < std::size(kCues) && kCues[cue + 1].order == order &&
            kCues[cue + 1].row == row) {
          ++cue;
          section_row = 0;
        }
        // section_row goes on over order ends. The groove starts at row 40 of the 49-row order 7,
        // so row 0 of order 8 is its section row 9: bar 0, step 9.
        Row(order, row, kCues[cue].section, section_row, SectionRows(cue) - section_row);
        ++section_row;
      }
      // Comes after the rows are written, so that Break sees which effect columns are taken. The
      // command sits on the last row to be played, row 48 of a 49-row order.
      if (rows < kPatternRows) Break(order, rows - 1);
    }
    // Tempo first thing, so players take the file for ProTracker's own.
    ModCell& first = Cell(0, 0, kBassChannel);
    // The intro's first bar has no bass, which leaves this cell free; an effect placed there would
    // be lost, hence the check. Effect F reads parameters from 0x20 up as BPM and lower ones as
    // speed; 125 is 0x7D.
    if (first.effect != 0 || first.parameter != 0) throw std::logic_error("song: tempo cell taken");
    first.effect = 0xF;
    first.parameter = kTempo;
  }

 private:
  ModCell& Cell(int order, int row, int channel) {
    return patterns_[static_cast<size_t>(order)]
        .rows[static_cast<size_t>(row)][static_cast<size_t>(channel)];
  }

  static int Period(int semitone, int octave) {
    const int index = (octave - 1) * 12 + semitone;
    if (index < 0 || index >= 36) throw std::logic_error("song: note outside octaves 1-3");
    return kPeriods[index];
  }

  // Replaces the whole cell, so leaving out the effect clears one already there. Effect, by
  // contrast, keeps the sample and period, and so can act on a note that is still sounding.
  void Note(int order, int row, int channel, int sample, int period, int effect = 0,
            int parameter = 0) {
    ModCell& cell = Cell(order, row, channel);
    cell.sample = sample;
    cell.period = period;
    cell.effect = effect;
    cell.parameter = parameter;
  }

  void Effect(int order, int row, int channel, int effect, int parameter) {
    ModCell& cell = Cell(order, row, channel);
    cell.effect = effect;
    cell.parameter = parameter;
  }

  // The break goes into a free effect column; the bass's is taken if none is.
  void Break(int order, int row) {
    for (int channel : {kBassChannel, kDrums, kPadChannel, kLeadChannel}) {
      ModCell& cell = Cell(order, row, channel);
      // An arpeggio is effect 0 with a parameter, so both fields must be zero for the column to be
      // free. The parameter stays 0, which makes the next order start at its row 0.
      if (cell.effect == 0 && cell.parameter == 0) {
        cell.effect = 0xD;
        return;
      }
    }
    Effect(order, row, kBassChannel, 0xD, 0);
  }

  // Rows from cue `cue` to the next one, or to the end of the song.
  static int SectionRows(size_t cue) {
    // Counts the rows that are played, not 64 per order. The groove runs from 28 + 40 = 68 rows to
    // 109, so it lasts 41.
    auto rows_before = [](int order, int row) {
      int rows = row;
      for (int o = 0; o < order; ++o) rows += kOrderRows[o];
      return rows;
    };
    const int end = cue + 1 < std::size(kCues)
                        ? rows_before(kCues[cue + 1].order, kCues[cue + 1].row)
                        : rows_before(kOrderCount, 0);
    return end - rows_before(kCues[cue].order, kCues[cue].row);
  }

  void Row(int order, int row, Section section, int section_row, int rows_left) {
    const int bar = section_row / kBarRows;
    const int step = section_row % kBarRows;
    const std::vector<Chord> progression = Progression(section);
    const Chord chord = progression[static_cast<size_t>(bar) % progression.size()];
    // The outro's whole bars end here. With 15 of them the last chord falls on section row 240,
    // and the 23 rows after it get no notes, so that the voices can ring out.
    if (section == Section::kOutro && bar >= kOutroBars) {
      if (section_row == kOutroBars * kBarRows) LastChord(order, row, chord);
      return;
    }
    // Counted back from the section's end, so the fill leads into the cue even when the section
    // stops in mid-bar. The groove's 41 rows put it at section rows 33 to 40.
    if (rows_left <= kFillRows && HasFill(section)) {
      Fill(order, row, kFillRows - rows_left);
    } else {
      Drums(order, row, section, bar, step);
    }
    Bass(order, row, section, bar, step, chord);
    Pad(order, row, section, step, chord);
    Lead(order, row, section, bar, step, chord);
  }

  // The song ends as the band stops together: a last kick, the last chord
  // in two octaves and a bell, each struck once and left to die away, so that
  // no voice still sustains.
  void LastChord(int order, int row, Chord chord) {
    // The chord is that of the bar after the outro's last: bar 15 takes entry 15 % 4 = 3, D minor.
    // A timeline that made the outro 16 bars long would land on B flat major and stop the build
    // here.
    if (!chord.minor) throw std::logic_error("song: the last chord's sample is a minor triad");
    Note(order, row, kDrums, kKick, Period(C, 2));
    Note(order, row, kBassChannel, kLastChord, Period(chord.root, 1));
    Note(order, row, kPadChannel, kLastChord, Period(chord.root, 2));
    Note(order, row, kLeadChannel, kBell, Period(chord.root, 2));
  }

  // The drums lead into the next section with a rising fill.
  static bool HasFill(Section section) {
    return section == Section::kGroove || section == Section::kLandscape ||
           section == Section::kLift || section == Section::kTheme;
  }

  void Fill(int order, int row, int step) {
    static const char kFill[] = "K.S.SSSS";
    if (kFill[step] == 'K') Note(order, row, kDrums, kKick, Period(C, 2));
    // The snare's volume climbs with the step, from 42 at step 2 to 57 at step 7, within
    // ProTracker's maximum of 64.
    if (kFill[step] == 'S') Note(order, row, kDrums, kSnare, Period(C, 2), 0xC, 36 + 3 * step);
  }

  void Drums(int order, int row, Section section, int bar, int step) {
    // Bells ring over the drone where the drums rest.
    const std::string bell = Step(BellMelody(section), bar, step);
    // A bell wins over a drum on the same step, as one channel holds one note: in the breakdown
    // the hat at step 6 gives way to it.
    if (IsNote(bell)) {
      Note(order, row, kDrums, kBell, NotePeriod(bell), 0xC, 34);
      return;
    }
    switch (DrumBar(section, bar)[step]) {
      case 'K':
        Note(order, row, kDrums, kKick, Period(C, 2));
        break;
      case 'S':
        // The build's roll rises from 16 at step 0 to 61 at step 15.
        Note(order, row, kDrums, kSnare, Period(C, 2), 0xC,
             section == Section::kBuild ? 16 + 3 * step : 56);
        break;
      case 'h':
        Note(order, row, kDrums, kClosedHat, Period(C, 3), 0xC, step % 4 == 2 ? 40 : 28);
        break;
      case 'o':
        Note(order, row, kDrums, kOpenHat, Period(C, 3), 0xC, 36);
        break;
      default:
        break;
    }
  }

  void Bass(int order, int row, Section section, int bar, int step, Chord chord) {
    switch (BassBar(section, bar)[step]) {
      case 'R':
        Note(order, row, kBassChannel, kBass, Period(chord.root, 1));
        break;
      case 'O':
        Note(order, row, kBassChannel, kBass, Period(chord.root, 2), 0xC, 44);
        break;
      case 'F':
        // A fifth can pass the octave, so the division carries into the octave number: from A, 9 +
        // 7 = 16 is E in octave 2, while from D, 2 + 7 = 9 is A in octave 1.
        Note(order, row, kBassChannel, kBass,
             Period((chord.root + 7) % 12, 1 + (chord.root + 7) / 12));
        break;
      default:
        break;
    }
  }

  void Pad(int order, int row, Section section, int step, Chord chord) {
    const int third = chord.minor ? 3 : 4;
    const bool drone = section == Section::kIntro || section == Section::kBreakdown;
    if (drone) {
      // Two voices, root and third, swelling in over each bar.
      if (step == 0) {
        // Both voices start near silence. The slide adds 2 on each tick but the first, 10 a row at
        // speed 6, so the root climbs from 8 to the ceiling of 64 by step 6. From step 12 it falls
        // by 5 a row until the next bar strikes softly again.
        Note(order, row, kPadChannel, kPad, Period(chord.root, 2), 0xC, 8);
        const int upper = chord.root + third;
        Note(order, row, kLeadChannel, kPad, Period(upper % 12, 2 + upper / 12), 0xC, 6);
      } else if (step < 12) {
        Effect(order, row, kPadChannel, 0xA, 0x20);
        Effect(order, row, kLeadChannel, 0xA, 0x20);
      } else {
        Effect(order, row, kPadChannel, 0xA, 0x01);
        Effect(order, row, kLeadChannel, 0xA, 0x01);
      }
      return;
    }
    // Arpeggio chords: every tick steps through root, third and fifth.
    const int arpeggio = (third << 4) | 7;
    // The parameter is 0x37 for a minor chord and 0x47 for a major one. Rows between strikes
    // repeat it, since a row without it would sound the bare root.
    if (step == 0 || (section == Section::kLift && step == 8)) {
      Note(order, row, kPadChannel, kPad, Period(chord.root, 2), 0x0, arpeggio);
    } else {
      Effect(order, row, kPadChannel, 0x0, arpeggio);
    }
  }

  void Lead(int order, int row, Section section, int bar, int step, Chord chord) {
    if (section == Section::kIntro || section == Section::kBreakdown) return;  // used by the pad
    if (section == Section::kBuild) return;  // the drum roll alone
    if (section == Section::kLift || section == Section::kGroove) {
      // Square arpeggio chords in eighths over the pad.
      if (step % 2 == 0) {
        const int third = chord.minor ? 3 : 4;
        // Alternates the root an octave up with the fifth. For D, 2 + 12 = 14 is D in octave 2 and
        // 2 + 7 = 9 is A in octave 1.
        const int note = chord.root + (step % 4 == 0 ? 12 : 7);
        Note(order, row, kLeadChannel, kLead, Period(note % 12, 1 + note / 12), 0x0,
             (third << 4) | 7);
      } else {
        // Volume 0 cuts the note on odd steps. The next note names its sample again, which brings
        // back the sample's own volume.
        Effect(order, row, kLeadChannel, 0xC, 0);
      }
      return;
    }
    const std::string word = Step(Melody(section), bar, step);
    if (word == "-") {
      Effect(order, row, kLeadChannel, 0xC, 0);
    } else if (word == ".") {
      Effect(order, row, kLeadChannel, 0x4, 0x46);  // vibrato on held notes
    } else if (IsNote(word)) {
      Note(order, row, kLeadChannel, kLead, NotePeriod(word));
    }
  }

  std::vector<ModPattern> patterns_;
};

}  // namespace

// The ring-out rows count too: 1197 rows at 0.12 s come to about 143.6 s.
double DurationSeconds() {
  int rows = 0;
  for (int r : kOrderRows) rows += r;
  return rows * kRowSeconds;
}

Module MakeSong() {
  Composer composer;
  composer.Compose();
  return composer.Finish();
}

}  // namespace mkdata::song
