// The speakers of the page: plays the interleaved stereo blocks the page sends, in
// order, and tells the page how much it has played, how often it ran dry and how
// loud the sound was.
class IrvSpeakers extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;  // frames of blocks[0] already played
    this.played = 0;
    this.underruns = 0;  // times the sound ran dry
    this.dryBlocks = 0;  // render quanta it was dry for
    this.dry = false;
    this.peak = 0;
    this.started = false;
    this.ticks = 0;
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.started = true;
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    let i = 0;
    while (i < left.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const frames = block.length / 2;
      while (i < left.length && this.offset < frames) {
        const l = block[this.offset * 2];
        left[i] = l;
        right[i] = block[this.offset * 2 + 1];
        const level = Math.abs(l);
        if (level > this.peak) this.peak = level;
        ++i;
        ++this.offset;
      }
      if (this.offset >= frames) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.played += i;
    if (i === left.length) this.dry = false;
    if (i < left.length) {
      if (this.started) {
        if (!this.dry) ++this.underruns;
        ++this.dryBlocks;
        this.dry = true;
      }
      for (; i < left.length; ++i) { left[i] = 0; right[i] = 0; }
    }
    if (++this.ticks % 4 === 0) {
      this.port.postMessage({
        played: this.played, underruns: this.underruns, dryBlocks: this.dryBlocks, peak: this.peak,
      });
    }
    return true;
  }
}

registerProcessor('irv-speakers', IrvSpeakers);
