// The page's timeline under the canvas: a mark at the start of every scene (its name
// on hover), the show's position moving along, and a click that seeks there. The marks
// are those the program has shown so far (exact); for the scenes still to come it shows
// where the show as the video plays it has them (timeline.txt, made at build time),
// moved by the difference at the last scene seen. Where the page seeks is the
// program's business: a silent replay of the session's keys.
(function () {
  'use strict';

  // ffmpeg's metadata file (the video's chapters) to [{scene title, seconds}].
  function parseChapters(text) {
    const chapters = [];
    let current = null;
    for (const line of text.split('\n')) {
      if (line === '[CHAPTER]') {
        current = { timebase: 1 / 1000, start: 0, title: '' };
        chapters.push(current);
      } else if (current && line.startsWith('TIMEBASE=')) {
        const [num, den] = line.slice(9).split('/').map(Number);
        current.timebase = num / den;
      } else if (current && line.startsWith('START=')) {
        current.start = Number(line.slice(6));
      } else if (current && line.startsWith('title=')) {
        current.title = line.slice(6).replace(/\\(.)/g, '$1');
      }
    }
    return chapters.map((c) => ({ title: c.title, seconds: c.start * c.timebase }));
  }

  function clock(seconds) {
    const whole = Math.max(0, Math.floor(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  class IrvTimeline {
    // onSeek({kind: 'time', seconds} | {kind: 'scene', scene}).
    constructor(element, onSeek) {
      this.element = element;
      this.onSeek = onSeek;
      this.titles = [];
      this.seen = [];      // [{scene, seconds}] from the program
      this.standard = [];  // [{scene, seconds}] of the show as the video plays it
      this.now = 0;
      this.track = element.querySelector('.track');
      this.played = element.querySelector('.played');
      this.head = element.querySelector('.head');
      this.label = element.querySelector('.label');
      this.marksBox = element.querySelector('.marks');
      this.length = 180;
      this.track.addEventListener('click', (event) => {
        if (event.target.classList.contains('mark')) return;
        const box = this.track.getBoundingClientRect();
        const part = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
        this.onSeek({ kind: 'time', seconds: part * this.length });
      });
    }

    setTitles(titles) {
      this.titles = titles;
      this.render();
    }

    setStandard(text) {
      const byTitle = new Map(this.titles.map((t, i) => [t, i]));
      this.standard = parseChapters(text)
        .map((c) => ({ scene: byTitle.get(c.title), seconds: c.seconds }))
        .filter((m) => m.scene !== undefined && m.scene > 0);
      this.render();
    }

    setSeen(marks) {
      this.seen = marks;
      this.render();
    }

    setPosition(seconds, text) {
      this.now = seconds;
      this.label.textContent = text;
      if (seconds > this.length) this.render();
      else this.place();
    }

    // Seen marks, then the standard ones after the last seen scene, moved to follow it.
    marks() {
      const marks = this.seen.map((m) => ({ ...m, seen: true }));
      const last = marks.length ? marks[marks.length - 1] : null;
      let shift = 0;
      if (last) {
        const same = this.standard.find((m) => m.scene === last.scene);
        if (!same) return marks;
        shift = last.seconds - same.seconds;
      }
      for (const m of this.standard) {
        if (!last || m.scene > last.scene) marks.push({ scene: m.scene, seconds: m.seconds + shift, seen: false });
      }
      return marks;
    }

    render() {
      const marks = this.marks();
      const end = marks.length ? marks[marks.length - 1].seconds + 10 : 0;
      this.length = Math.max(60, end, this.now + 5);
      this.marksBox.textContent = '';
      let previous = null;
      for (const m of marks) {
        // Scenes that begin together share one mark.
        if (previous && Math.abs(previous.seconds - m.seconds) < 0.05) {
          previous.element.title += ' / ' + this.titles[m.scene];
          previous.element.dataset.scene = m.scene;
          continue;
        }
        const mark = document.createElement('div');
        mark.className = m.seen ? 'mark seen' : 'mark';
        mark.style.left = `${(100 * m.seconds) / this.length}%`;
        mark.title = `${clock(m.seconds)} ${this.titles[m.scene] || ''}`;
        mark.dataset.scene = m.scene;
        mark.addEventListener('click', (event) => {
          event.stopPropagation();
          this.onSeek({ kind: 'scene', scene: Number(mark.dataset.scene) });
        });
        this.marksBox.appendChild(mark);
        previous = { seconds: m.seconds, element: mark };
      }
      this.place();
    }

    place() {
      const part = Math.min(this.now / this.length, 1);
      this.played.style.width = `${100 * part}%`;
      this.head.style.left = `${100 * part}%`;
    }
  }

  window.IrvTimeline = IrvTimeline;
  window.irvParseChapters = parseChapters;
})();
