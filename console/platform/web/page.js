// The page: a terminal widget fitted to the window, each run of the program
// in a worker of its own (run.js) that the widget's keys and size reach,
// and, at the end, the run kept on the page, with its report, its
// relazione and its transcript as downloads, until the user asks for
// another. An answers file, opened or
// dropped on the page, runs as `dissabbiatore FILE > trascrizione.txt` does.
'use strict';
(function() {
  const MIN_SIZE = 2;        // the fewest columns and rows the dialogue runs in
  const MAX_SIZE = 1000;
  const MAX_ANSWERS = 1048576;  // the largest answers file the page opens
  const BUSY_SHOWN_AFTER = 300;  // ms of computing before the page says so

  const themes = {
    dark: {background: '#000000', foreground: '#dddddd', cursor: '#dddddd', cursorAccent: '#000000',
           selectionBackground: '#3a5270'},
    light: {background: '#ffffff', foreground: '#111111', cursor: '#111111', cursorAccent: '#ffffff',
            selectionBackground: '#b3d4fc'},
  };
  const dark = window.matchMedia('(prefers-color-scheme: dark)');
  const theme = () => themes[dark.matches ? 'dark' : 'light'];

  Terminal.strings.promptLabel = 'Dialogo di dissabbiatore: scrivi qui le risposte';
  Terminal.strings.tooMuchOutput = 'Troppe righe in una volta: la lettura ad alta voce le salta';
  const term = new Terminal({
    fontFamily: '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", "Courier New", monospace',
    fontSize: 15,
    // A steady cursor: a blinking one keeps the page painting, which puts
    // off the run's messages by up to a frame.
    cursorBlink: false,
    scrollback: 5000,
    screenReaderMode: true,
    theme: theme(),
  });
  dark.addEventListener('change', () => { term.options.theme = theme(); });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));
  // Every answer is a number: a phone's keyboard with digits and the point,
  // and an Enter key that says it sends the line.
  term.textarea.setAttribute('inputmode', 'decimal');
  term.textarea.setAttribute('enterkeyhint', 'enter');
  const element = (id) => document.getElementById(id);
  const note = element('note');

  // ?columns=C&rows=R fixes the terminal's size (each alone, one side);
  // otherwise it fills the window and follows it, never below the size the
  // dialogue runs in.
  const notes = [];
  function askedSize(name, what) {
    const text = new URLSearchParams(location.search).get(name);
    if (text === null) return null;
    if (!/^[0-9]+$/.test(text) || Number(text) > MAX_SIZE) {
      notes.push(`${name}=${text} non si può usare: servono da ${MIN_SIZE} a ${MAX_SIZE} ${what}, ` +
                 'in numero intero; il terminale segue la finestra.');
      return null;
    }
    if (Number(text) < MIN_SIZE) {
      notes.push(`${name}=${text}: il dialogo ha bisogno di almeno ${MIN_SIZE} ${what}, e il terminale ne ha ` +
                 `${MIN_SIZE}.`);
      return MIN_SIZE;
    }
    return Number(text);
  }
  const asked = {columns: askedSize('columns', 'colonne'), rows: askedSize('rows', 'righe')};
  note.textContent = notes.join(' ');
  const bounded = (n) => Number.isFinite(n) ? Math.min(MAX_SIZE, Math.max(MIN_SIZE, n)) : MIN_SIZE;
  function fitted() {
    const proposed = fit.proposeDimensions();
    const columns = asked.columns ?? bounded(proposed && proposed.cols);
    const rows = asked.rows ?? bounded(proposed && proposed.rows);
    if (columns !== term.cols || rows !== term.rows) term.resize(columns, rows);
  }
  fitted();
  // Fitted again whenever its space changes: the window's size, and the bar
  // below it growing (the status and the buttons at the end, a note).
  if (asked.columns === null || asked.rows === null) {
    window.addEventListener('resize', fitted);
    if (typeof ResizeObserver === 'function') new ResizeObserver(fitted).observe(document.getElementById('terminal'));
  }

  // The run on the page, and what it left: its worker, its status (null
  // while it runs), its transcript (where it ran an answers file) and report.
  const state = {running: false, status: null, run: 0, busy: false};
  let worker = null;
  let answers = null;
  let transcript = [];
  let report = null;
  let relazione = null;
  const encoder = new TextEncoder();
  const send = (text) => {
    if (state.running) worker.postMessage({keys: encoder.encode(text)});
  };
  term.onData(send);
  // Text that comes as an input event alone: a phone's keyboard (a key down
  // of code 229, then the text), dictation, some input methods. The widget
  // takes it only outside its screen-reader mode, which the page keeps on;
  // a key that the widget took itself comes with a key down of its own.
  let keyTaken = false;
  // Whether the run on the page has answers typed at it (keys, text, a
  // paste; not the widget's own replies to the program): work that a file
  // or a reload would lose, which the page asks about first.
  let typed = false;
  term.textarea.addEventListener('keydown', (event) => {
    keyTaken = event.keyCode !== 229 && !event.isComposing;
    typed = true;
  }, true);
  term.textarea.addEventListener('paste', () => { typed = true; }, true);
  term.textarea.addEventListener('input', (event) => {
    typed = true;
    if (!keyTaken && !event.isComposing) {
      if (event.inputType === 'insertText' && event.data) send(event.data);
      else if (event.inputType === 'insertLineBreak') send('\r');
    }
    keyTaken = false;
  });
  term.onBinary((text) => {
    if (state.running) worker.postMessage({keys: Uint8Array.from(text, (c) => c.charCodeAt(0) & 255)});
  });
  term.onResize(({cols, rows}) => {
    if (state.running) worker.postMessage({size: [cols, rows]});
  });
  const typedWorkGoing = () => state.running && answers === null && typed;
  window.addEventListener('beforeunload', (event) => {  // the browser asks before it loses typed answers
    if (!typedWorkGoing()) return;
    event.preventDefault();
    event.returnValue = '';
  });
  window.addEventListener('pagehide', () => {  // the close notification
    if (state.running) worker.postMessage({closed: true});
  });

  // Keys that are the page's, not the program's.
  const copyKey = (e) => (e.ctrlKey && !e.altKey && e.code === 'KeyC') || (e.ctrlKey && e.key === 'Insert') ||
                         (e.metaKey && e.code === 'KeyC');
  const pasteKey = (e) => (e.ctrlKey && !e.altKey && e.code === 'KeyV') || (e.shiftKey && e.key === 'Insert') ||
                          (e.metaKey && e.code === 'KeyV');
  // After the end the keys read the finished run: they scroll, and Tab
  // goes on to the page's controls.
  const scrolling = {
    PageUp: () => term.scrollPages(-1), PageDown: () => term.scrollPages(1),
    ArrowUp: () => term.scrollLines(-1), ArrowDown: () => term.scrollLines(1),
    Home: () => term.scrollToTop(), End: () => term.scrollToBottom(),
  };
  // The widget keeps the application keypad mode but sends no keypad
  // sequence itself: the keypad's keys are sent here, as a VT terminal sends
  // them (with Alt, behind an ESC).
  const keypad = {
    Numpad0: 'p', Numpad1: 'q', Numpad2: 'r', Numpad3: 's', Numpad4: 't', Numpad5: 'u', Numpad6: 'v',
    Numpad7: 'w', Numpad8: 'x', Numpad9: 'y', NumpadDecimal: 'n', NumpadEnter: 'M', NumpadAdd: 'k',
    NumpadSubtract: 'm', NumpadMultiply: 'j', NumpadDivide: 'o',
  };
  term.attachCustomKeyEventHandler((event) => {
    if (copyKey(event) && term.hasSelection()) {
      if (event.type === 'keydown') {
        copy(term.getSelection());
        event.preventDefault();
      }
      return false;
    }
    if (pasteKey(event)) return false;  // the browser's paste, which the widget takes
    if (!state.running) {
      if (event.type === 'keydown' && scrolling[event.key] && !event.ctrlKey && !event.altKey) {
        scrolling[event.key]();
        event.preventDefault();
      }
      // Select all, for a copy by the keyboard alone.
      if (event.type === 'keydown' && (event.ctrlKey || event.metaKey) && !event.altKey && event.code === 'KeyA') {
        term.selectAll();
        event.preventDefault();
      }
      return false;
    }
    const final = keypad[event.code];
    if (event.type !== 'keydown' || final === undefined || !term.modes.applicationKeypadMode) return true;
    // With NumLock off a keypad digit is a cursor key: the widget sends it.
    if (/^Numpad[0-9]$/.test(event.code) && !/^[0-9]$/.test(event.key)) return true;
    send((event.altKey ? '\x1b' : '') + '\x1bO' + final);
    event.preventDefault();
    return false;
  });
  function copy(text) {
    const put = (event) => {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    document.addEventListener('copy', put, true);
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } finally {
      document.removeEventListener('copy', put, true);
    }
    if (!copied && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
  }

  // The keys a phone's keyboard lacks, sent as the keyboard's own would be;
  // the terminal keeps the focus, and with it the phone's keyboard.
  const touchKeys = {
    escape: () => '\x1b', enter: () => '\r', delete: () => '\x1b[3~',
    left: (app) => app ? '\x1bOD' : '\x1b[D', right: (app) => app ? '\x1bOC' : '\x1b[C',
    home: (app) => app ? '\x1bOH' : '\x1b[H', end: (app) => app ? '\x1bOF' : '\x1b[F',
  };
  for (const button of element('touch').querySelectorAll('button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      send(touchKeys[button.dataset.key](term.modes.applicationCursorKeysMode));
      term.focus();
    });
  }

  // What the run writes, as a terminal shows it: the program's bytes to the
  // widget, standard output's and standard error's bytes as they come.
  function latin1(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
  }
  const errorText = new TextDecoder();
  const shown = {
    screen: (bytes) => term.write(bytes),
    file: (bytes) => {
      transcript.push(bytes);
      term.write(latin1(bytes));
    },
    error: (bytes) => term.write(errorText.decode(bytes).replace(/\n/g, '\r\n')),
  };

  // While the program computes, the page says so.
  const ended = element('ended');
  let busyTimer = null;
  function busy(now) {
    state.busy = now;
    clearTimeout(busyTimer);
    if (now) busyTimer = setTimeout(() => { ended.textContent = 'Calcolo in corso…'; }, BUSY_SHOWN_AFTER);
    else if (state.running) ended.textContent = '';
  }

  // `parts`: the file's bytes, in one or more pieces.
  function download(name, parts, type = 'text/plain') {
    const url = URL.createObjectURL(new Blob(parts, {type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  // What the terminal holds, history included, for the printer: each line
  // whole, where the terminal wrapped it.
  function printed() {
    const buffer = term.buffer.active;
    const lines = [];
    for (let y = 0; y < buffer.length; ++y) {
      const line = buffer.getLine(y);
      const text = line.translateToString(true);
      if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    // The program's clearing (line feeds down the screen) leaves blank rows
    // before the dialogue: no page begins with them.
    while (lines.length > 0 && lines[0].trim() === '') lines.shift();
    while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
    if (!state.running && /^\[stato [0-9]+\]$/.test(lines[lines.length - 1])) lines.pop();  // the page's own
    element('printed').textContent = lines.join('\n') + '\n';
  }
  window.addEventListener('beforeprint', printed);

  const statusText = (status) => (status > 128 ? `Verifica interrotta (stato ${status}).`
                                               : `Verifica conclusa (stato ${status}).`) +
                                 ' Tab porta ai pulsanti; «Ricomincia» avvia una nuova verifica.';
  function finished(status, kept, calculation) {
    state.running = false;
    state.status = status;
    report = kept;
    relazione = calculation;
    worker.terminate();
    busy(false);
    // Where a shell would show its prompt: below all that the run wrote,
    // once the widget has shown it.
    term.write('', () => {
      const buffer = term.buffer.active;
      let below = buffer.cursorY;
      for (let y = buffer.cursorY + 1; y < term.rows; ++y)
        if (buffer.getLine(buffer.baseY + y).translateToString(true) !== '') below = y;
      if (below > buffer.cursorY) term.write(`\x1b[${below - buffer.cursorY}B\r\n`);
      else if (buffer.cursorX !== 0) term.write('\r\n');
      term.write(`[stato ${status}]`, printed);
    });
    ended.textContent = statusText(status);
    element('report').hidden = report === null;
    element('copy').hidden = report === null;
    element('relazione').hidden = relazione === null;
    element('transcript').hidden = answers === null;
    element('again').hidden = false;
  }
  element('report').addEventListener('click', () => download('rapporto.txt', [report]));
  // The whole dialogue as the report holds it, on the clipboard.
  element('copy').addEventListener('click', () => copy(new TextDecoder().decode(report)));
  element('relazione').addEventListener('click', () => download('relazione.html', [relazione], 'text/html'));
  element('transcript').addEventListener('click', () => download('trascrizione.txt', transcript));
  element('again').addEventListener('click', () => start(null));

  // A run: the program from its start, with the report kept, on the
  // terminal or on an answers file. It takes the place of the one before.
  const programSource = URL.createObjectURL(new Blob(
      [element('program').textContent, '\n', element('run').textContent], {type: 'text/javascript'}));
  function start(file) {
    if (worker !== null) worker.terminate();
    state.running = true;
    state.status = null;
    state.run += 1;
    answers = file;
    typed = false;
    transcript = [];
    report = relazione = null;
    ended.textContent = '';
    for (const id of ['again', 'report', 'copy', 'relazione', 'transcript']) element(id).hidden = true;
    term.reset();
    term.focus();
    const args = ['-r', 'rapporto.txt', '--relazione', 'relazione.html'];
    if (file !== null) args.push('risposte.txt');
    const run = state.run;
    worker = new Worker(programSource);
    worker.onmessage = ({data}) => {
      if (run !== state.run) return;
      if (data.out) for (const [kind, bytes] of data.out) shown[kind](bytes);
      if (data.busy !== undefined) busy(data.busy);
      if (data.exit !== undefined) finished(data.exit, data.report, data.relazione);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (run !== state.run || !state.running) return;
      term.write(`\r\n[la pagina non ha potuto eseguire il programma: ${event.message}]\r\n`);
      finished(70, null, null);
    };
    worker.postMessage({start: {args, answers: file, columns: term.cols, rows: term.rows}});
    busy(true);
  }

  // An answers file from the button, or dropped on the page; one larger
  // than the page takes is refused, and the run on the page goes on.
  function runFile(file) {
    if (!file) return;
    if (file.size > MAX_ANSWERS) {
      note.textContent = `Il file «${file.name}» non si apre: è di ${file.size} byte, e la pagina apre file di ` +
                         `risposte fino a ${MAX_ANSWERS} byte (1 MiB); il programma per il terminale li legge tutti.`;
      return;
    }
    note.textContent = '';
    if (typedWorkGoing() &&
        !window.confirm(`Aprire «${file.name}»? Il dialogo in corso, con le risposte scritte, finisce e il file ` +
                        'prende il suo posto.'))
      return;
    file.arrayBuffer().then((buffer) => start(new Uint8Array(buffer)),
                            () => { note.textContent = `Il file «${file.name}» non si può leggere.`; });
  }
  const picker = element('answers');
  element('open').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    runFile(picker.files[0]);
    picker.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    runFile(event.dataTransfer.files[0]);
  });

  const guide = element('guide');
  element('open-guide').addEventListener('click', (event) => {
    event.preventDefault();
    guide.showModal();
  });
  guide.addEventListener('close', () => term.focus());

  window.dissabbiatore = {
    term, state, fit,
    report: () => report && Array.from(report),
    relazione: () => relazione && Array.from(relazione),
    transcript: () => transcript.flatMap((part) => Array.from(part)),
  };
  start(null);
})();
