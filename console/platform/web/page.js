// The page: a terminal widget fitted to the window, the program started on
// it with a link (page_link.js) that gives it the widget's keys and size,
// and, at the end, the report and the transcript as downloads and a way to
// run it again. An answers file, opened or dropped on the page, runs as
// `dissabbiatore FILE > trascrizione.txt` does.
'use strict';
(function() {
  const term = new Terminal({
    fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", "Courier New", monospace',
    fontSize: 15,
    cursorBlink: true,
    scrollback: 5000,
  });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));
  // ?columns=C&rows=R gives the terminal that size; otherwise it fills the
  // window and follows it.
  const asked = new URLSearchParams(location.search);
  const columns = Number(asked.get('columns')), rows = Number(asked.get('rows'));
  if (columns > 0 && rows > 0) {
    term.resize(columns, rows);
  } else {
    fit.fit();
    window.addEventListener('resize', () => fit.fit());
  }

  const encoder = new TextEncoder();
  const state = {running: false, status: null, run: 0};
  let inputEnded = false;
  let wake = null;        // resolves the program's wait
  function wakeUp() {
    if (wake) wake();
  }
  // The bytes the terminal sent and the program has not yet taken, kept in
  // the pieces they came in (a paste is one piece, however long).
  const queue = {
    pieces: [],
    at: 0,  // in the first piece
    size: 0,
    push(bytes) {
      if (bytes.length > 0) {
        this.pieces.push(bytes);
        this.size += bytes.length;
      }
      wakeUp();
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
    clear() {
      this.pieces = [];
      this.at = this.size = 0;
    },
  };
  const send = (text) => queue.push(encoder.encode(text));
  term.onData((text) => {
    if (state.running) send(text);
    else start(null);  // after the end, a key runs it again
  });
  term.onBinary((text) => {
    if (state.running) queue.push(Uint8Array.from(text, (c) => c.charCodeAt(0) & 255));
  });
  term.onResize(wakeUp);
  // The program's end, where it comes after a wait, arrives as emscripten's
  // ExitStatus thrown through the page's callbacks: it is no error.
  const isExit = (thrown) => thrown && thrown.name === 'ExitStatus';
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) event.preventDefault();
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('beforeunload', () => {  // the close notification
    inputEnded = true;
    wakeUp();
  });

  // The widget keeps the application keypad mode but sends no keypad
  // sequence itself: the keypad's keys are sent here, as a VT terminal sends
  // them (with Alt, behind an ESC).
  const keypad = {
    Numpad0: 'p', Numpad1: 'q', Numpad2: 'r', Numpad3: 's', Numpad4: 't', Numpad5: 'u', Numpad6: 'v',
    Numpad7: 'w', Numpad8: 'x', Numpad9: 'y', NumpadDecimal: 'n', NumpadEnter: 'M', NumpadAdd: 'k',
    NumpadSubtract: 'm', NumpadMultiply: 'j', NumpadDivide: 'o',
  };
  term.attachCustomKeyEventHandler((event) => {
    const final = keypad[event.code];
    if (event.type !== 'keydown' || final === undefined || !term.modes.applicationKeypadMode) return true;
    // With NumLock off a keypad digit is a cursor key: the widget sends it.
    if (/^Numpad[0-9]$/.test(event.code) && !/^[0-9]$/.test(event.key)) return true;
    if (state.running) send((event.altKey ? '\x1b' : '') + '\x1bO' + final);
    event.preventDefault();
    return false;
  });

  // What the current run reads and writes: its answers file's bytes (null
  // at the terminal) and its standard output where that is no terminal.
  let answers = null;
  let transcript = [];
  let instance = null;

  // The link of one run, with the answers it was started with. A run that
  // another one has taken the place of stays where it waits: it is never
  // woken again, it reads nothing more, and what it writes goes nowhere.
  function link(file) {
    const run = state.run;
    const current = () => run === state.run;
    const never = new Promise(() => {});
    let answersAt = 0;
    return {
      streams: () => ({inputIsTerminal: file === null, outputIsTerminal: file === null}),
      columns: () => term.cols,
      rows: () => term.rows,
      write: (bytes) => {
        if (current()) term.write(bytes);
      },
      take: (max) => {
        if (!current()) return new Uint8Array(0);
        if (queue.size === 0 && inputEnded) return null;
        return queue.take(max);
      },
      wait: (ms) => !current() ? never : new Promise((resolve) => {
        if (queue.size > 0 || inputEnded) return resolve();
        const timer = ms >= 0 ? setTimeout(done, ms) : null;
        function done() {
          clearTimeout(timer);
          wake = null;
          resolve();
        }
        wake = done;  // a key, a resize, or the tab closing
      }),
      writeFile: (bytes) => {
        if (!current()) return bytes.length;
        transcript.push(bytes);
        term.write(latin1(bytes));
        return bytes.length;
      },
      readFile: (max) => {
        if (!current()) return new Uint8Array(0);
        const read = file.subarray(answersAt, answersAt + max);
        answersAt += read.length;
        return read;
      },
      writeError: (bytes) => {
        if (current()) term.write('\r\n\x1b[1m' + latin1(bytes).replace(/\n/g, '\r\n') + '\x1b[0m');
        return bytes.length;
      },
      useAsInput: () => '',
    };
  }
  function latin1(bytes) {
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return text;
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  const ended = document.getElementById('ended');
  const reportButton = document.getElementById('report');
  const transcriptButton = document.getElementById('transcript');
  const againButton = document.getElementById('again');
  let report = null;

  function finished(run, status) {
    if (run !== state.run) return;
    state.running = false;
    state.status = status;
    report = null;
    try {
      if (instance.FS.analyzePath('rapporto.txt').exists) report = instance.FS.readFile('rapporto.txt');
    } catch (error) {
      report = null;
    }
    // Where a shell would show its prompt.
    if (term.buffer.active.cursorX !== 0) term.write('\r\n');
    term.write('[stato ' + status + ': un tasto ricomincia]');
    ended.textContent = 'Verifica conclusa (stato ' + status + ').';
    ended.hidden = false;
    reportButton.hidden = report === null;
    transcriptButton.hidden = answers === null;
    againButton.hidden = false;
  }
  reportButton.addEventListener('click', () => download('rapporto.txt', report));
  transcriptButton.addEventListener('click', () => {
    const whole = new Uint8Array(transcript.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of transcript) {
      whole.set(part, at);
      at += part.length;
    }
    download('trascrizione.txt', whole);
  });
  againButton.addEventListener('click', () => start(null));

  // A run: the program from its start, with the report kept, on the
  // terminal or on an answers file.
  function start(file) {
    state.running = true;
    state.status = null;
    state.run += 1;
    queue.clear();
    inputEnded = false;
    answers = file;
    transcript = [];
    ended.hidden = reportButton.hidden = transcriptButton.hidden = againButton.hidden = true;
    term.reset();
    term.focus();
    const args = ['-r', 'rapporto.txt'];
    if (file !== null) args.push('risposte.txt');
    instance = {
      arguments: args,
      link: link(file),
      print: (text) => term.write(text.replace(/\n/g, '\r\n') + '\r\n'),
      printErr: (text) => term.write(text.replace(/\n/g, '\r\n') + '\r\n'),
      onExit: finished.bind(null, state.run),
    };
    createDissabbiatore(instance);
  }

  // An answers file from the button, or dropped on the page.
  function runFile(file) {
    if (!file) return;
    file.arrayBuffer().then((buffer) => start(new Uint8Array(buffer)));
  }
  const picker = document.getElementById('answers');
  picker.addEventListener('change', () => {
    runFile(picker.files[0]);
    picker.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    runFile(event.dataTransfer.files[0]);
  });

  window.dissabbiatore = {
    term, state, fit,
    report: () => report && Array.from(report),
    transcript: () => transcript.flatMap((part) => Array.from(part)),
  };
  start(null);
})();
