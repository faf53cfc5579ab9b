// One run of the program, in a worker of its own, so that the page goes on
// painting (and says that it computes) while the program computes. The
// worker is made from the page's own bytes: the program's module, then this
// script. It gives the module the link that page_link.js asks for, over
// messages:
//   from the page  {start: {args, answers, columns, rows}}   answers: the
//                  answers file's bytes, or null at the terminal
//                  {keys: bytes}  {size: [columns, rows]}  {closed: true}
//   to the page    {out: [[kind, bytes]...]}   kind: 'screen' (to the
//                  terminal), 'file' (standard output where it is no
//                  terminal), 'error' (standard error)
//                  {busy: bool}   false while the program waits for the page
//                  {exit: status, report, relazione}   rapporto.txt's and
//                  relazione.html's bytes, or null
'use strict';
(function() {
  // What the page sent and the program has not taken yet, in the pieces it
  // came in (a paste is one piece, however long).
  const keys = {
    pieces: [],
    at: 0,  // in the first piece
    size: 0,
    push(bytes) {
      if (bytes.length === 0) return;
      this.pieces.push(bytes);
      this.size += bytes.length;
    },
    take(max) {
      const taken = new Uint8Array(Math.min(max, this.size));
      for (let filled = 0; filled < taken.length;) {
        const piece = this.pieces[0];
        const part = piece.subarray(this.at, this.at + taken.length - filled);
        taken.set(part, filled);
        filled += part.length;
        this.at += part.length;
        if (this.at === piece.length) {
          this.pieces.shift();
          this.at = 0;
        }
      }
      this.size -= taken.length;
      return taken;
    },
  };

  // What the program writes, sent on in order whenever it gives the page its
  // turn (and at the latest every 256 KiB): consecutive writes of one kind
  // go as one piece.
  const out = {
    pending: [],
    bytes: 0,
    add(kind, bytes) {
      this.pending.push([kind, bytes]);
      this.bytes += bytes.length;
      if (this.bytes >= 262144) this.send();
    },
    send() {
      if (this.pending.length === 0) return;
      const merged = [];
      for (const [kind, bytes] of this.pending) {
        const last = merged[merged.length - 1];
        if (last && last[0] === kind) last[1].push(bytes);
        else merged.push([kind, [bytes]]);
      }
      const pieces = merged.map(([kind, parts]) => [kind, joined(parts)]);
      self.postMessage({out: pieces}, pieces.map(([, bytes]) => bytes.buffer));
      this.pending = [];
      this.bytes = 0;
    },
  };
  function joined(parts) {
    if (parts.length === 1) return parts[0];
    const whole = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }

  let size = [80, 25];
  let closed = false;
  let answers = null;
  let answersAt = 0;
  let wake = null;  // ends the program's wait
  const wakeUp = () => wake && wake();

  // The program waits: what it wrote goes to the page, which hears that it
  // is idle until the wait ends.
  function idle(until) {
    out.send();
    self.postMessage({busy: false});
    return until.then(() => self.postMessage({busy: true}));
  }
  const encoder = new TextEncoder();
  const link = {
    streams: () => ({inputIsTerminal: answers === null, outputIsTerminal: answers === null}),
    columns: () => size[0],
    rows: () => size[1],
    write: (bytes) => out.add('screen', bytes),
    take: (max) => keys.size === 0 && closed ? null : keys.take(max),
    wait: (ms) => idle(new Promise((resolve) => {
      if (keys.size > 0 || closed) return resolve();
      const timer = ms >= 0 ? setTimeout(done, ms) : null;
      function done() {
        clearTimeout(timer);
        wake = null;
        resolve();
      }
      wake = done;  // a key, a resize, or the tab closing
    })),
    sleep: (ms) => idle(new Promise((resolve) => setTimeout(resolve, ms))),
    writeFile: (bytes) => {
      out.add('file', bytes);
      return bytes.length;
    },
    readFile: (max) => {
      const read = answers.subarray(answersAt, answersAt + max);
      answersAt += read.length;
      return read;
    },
    writeError: (bytes) => out.add('error', bytes),
    useAsInput: () => '',
  };

  function start({args, answers: file, columns, rows}) {
    answers = file;
    size = [columns, rows];
    const instance = {
      arguments: args,
      link,
      print: (text) => out.add('screen', encoder.encode(text + '\r\n')),
      printErr: (text) => out.add('error', encoder.encode(text + '\n')),
      onExit: (status) => {
        out.send();
        const kept = (name) => {
          try {
            return instance.FS.analyzePath(name).exists ? instance.FS.readFile(name) : null;
          } catch (error) {
            return null;
          }
        };
        self.postMessage({exit: status, report: kept('rapporto.txt'), relazione: kept('relazione.html')});
      },
    };
    createDissabbiatore(instance);
  }

  self.onmessage = ({data}) => {
    if (data.start) start(data.start);
    if (data.keys) keys.push(data.keys);
    if (data.size) size = data.size;
    if (data.closed) closed = true;
    wakeUp();
  };
})();
