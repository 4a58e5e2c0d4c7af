/*
 * Joins a WavFile to an OutputFile, so that the sound is written under the part name while
 * messages give the final one.
 */
#include "host/files/wav_output.h"

namespace tovek {

bool WavOutput::Open(const std::string& path, int sampleRate, int channels, std::string& error) {
  if (!file_.Create(path, error)) return false;
  if (!wav_.Open(file_.writingPath(), sampleRate, channels, error, path)) {
    file_.Abandon();
    return false;
  }
  return true;
}

bool WavOutput::Complete(std::string& error) {
  if (!file_.isOpen()) return true;
  // Closing comes before the rename because it fills in the header's sizes and can still fail.
  if (!wav_.Close(error)) {
    file_.Abandon();
    return false;
  }
  return file_.Commit(error);
}

void WavOutput::Abandon() {
  std::string ignored;
  wav_.Close(ignored);
  file_.Abandon();
}

}  // namespace tovek
