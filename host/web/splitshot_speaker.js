// The page's audio thread: plays the PC speaker's samples as the page hands them over (the
// program makes them on the page's thread, as the wall clock passes their time). A little is
// kept in hand against the page's uneven pace; when the page falls silent (paused, busy, between
// runs) the output is silence until that much has come in again.
'use strict';

const kCushion = Math.round(sampleRate * 0.03);
const kMost = Math.round(sampleRate * 0.12);  // more than this in hand is late: the oldest goes

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;  // into chunks[0]
    this.held = 0;  // samples in hand
    this.playing = false;
    this.port.onmessage = (event) => {
      this.chunks.push(event.data);
      this.held += event.data.length;
      if (this.held > kMost) this.drop(this.held - kCushion);
    };
  }

  drop(count) {
    while (count > 0 && this.chunks.length) {
      const left = this.chunks[0].length - this.offset;
      const n = Math.min(left, count);
      this.offset += n;
      this.held -= n;
      count -= n;
      if (this.offset === this.chunks[0].length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.playing && this.held >= kCushion) this.playing = true;
    let i = 0;
    while (this.playing && i < out.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + n), i);
      i += n;
      this.drop(n);
    }
    if (i < out.length) {
      out.fill(0, i);
      this.playing = false;
    }
    return true;
  }
}

registerProcessor('splitshot-speaker', SpeakerProcessor);
