// Plays what the machine's worker writes into a ring of shared memory: stereo
// float frames, written ahead by the worker; control[0] counts the frames
// written, control[1] those taken here, control[3] the frames of silence
// played for lack of sound while control[4] says that sound should flow (a
// gap that could be heard). A ring that runs dry plays silence
// and takes nothing, so the worker's count of what was heard stays true.
class TovekRing extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.ring = options.processorOptions.ring;
    this.control = options.processorOptions.control;
    this.size = this.ring.length / 2;
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const frames = left.length;
    const written = Atomics.load(this.control, 0);
    const read = Atomics.load(this.control, 1);
    const take = Math.max(0, Math.min(frames, written - read));
    for (let i = 0; i < take; ++i) {
      const at = ((read + i) % this.size) * 2;
      left[i] = this.ring[at];
      right[i] = this.ring[at + 1];
    }
    left.fill(0, take);
    if (right !== left) right.fill(0, take);
    Atomics.store(this.control, 1, read + take);
    if (take < frames && Atomics.load(this.control, 4)) Atomics.add(this.control, 3, frames - take);
    return true;
  }
}

registerProcessor('tovek-ring', TovekRing);
