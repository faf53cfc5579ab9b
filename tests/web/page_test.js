// The page in headless Chromium, opened from disk with the network cut
// off: the tmux scenarios' twins, against the same expected screens.
//   node tests/web/page_test.js build-web/dissabbiatore.html [ONLY]
//   node tests/web/page_test.js --list     the scenarios' names
// (NODE_PATH: the node_modules with puppeteer-core; CHROMIUM: the browser,
// /usr/bin/chromium by default). The screen is the widget's viewport, as
// tmux's capture-pane gives it: rows without their trailing blanks, blank
// rows at the end dropped.
'use strict';
const fs = require('fs');
const path = require('path');

const listing = process.argv[2] === '--list';  // the scenarios' names, one a line
const page_file = listing ? '' : path.resolve(process.argv[2]);
const only = process.argv[3];
const here = __dirname;
const screens = path.join(here, '..', 'tmux', 'screens');
const golden = path.join(here, '..', 'golden');

let passed = 0, failed = 0;
function fail(name, text) {
  failed += 1;
  console.log(`FAILED: ${name}: ${text}`);
}

// The end of every scenario: no request left the page, and the page showed
// no error.
async function finish(page, name) {
  if (page.requests.length > 0) return fail(name, `requests to other addresses: ${page.requests.join(' ')}`);
  if (page.errors.length > 0) return fail(name, `errors: ${page.errors.join(' ')}`);
  await page.close();
  passed += 1;
}

// `prepare(page)`, where given, runs before the page is loaded.
async function open(browser, columns, rows, prepare) {
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  const requests = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('data:') || url.startsWith('blob:') || url === `file://${page_file}` ||
        url.startsWith(`file://${page_file}?`)) {
      request.continue();
    } else {
      requests.push(url);
      request.abort();
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  const query = columns ? `?columns=${columns}&rows=${rows}` : '';
  await page.goto(`file://${page_file}${query}`);
  page.requests = requests;
  page.errors = errors;
  return page;
}

// In the page: `bytes` dropped on it as the file risposte.txt.
function dropInPage(bytes) {
  const dropped = new DataTransfer();
  dropped.items.add(new File([new Uint8Array(bytes)], 'risposte.txt'));
  document.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
}
// Drops `bytes` as soon as the page's own script has run (its document's
// content loaded), before anything else happens there.
function dropAtOnce(bytes) {
  const bytesText = JSON.stringify(Array.from(bytes));
  return (page) => page.evaluateOnNewDocument(
      `document.addEventListener('DOMContentLoaded', () => (${dropInPage})(${bytesText}));`);
}

// The visible screen, as tmux captures it.
function screen(page) {
  return page.evaluate(() => {
    const buffer = window.dissabbiatore.term.buffer.active;
    const lines = [];
    for (let y = 0; y < window.dissabbiatore.term.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      lines.push(line ? line.translateToString(true).replace(/ +$/, '') : '');
    }
    while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    return lines.join('\n');
  });
}
// Every row the terminal holds, history included.
function transcript(page) {
  return page.evaluate(() => {
    const buffer = window.dissabbiatore.term.buffer.active;
    const lines = [];
    for (let y = 0; y < buffer.length; ++y) lines.push(buffer.getLine(y).translateToString(true).replace(/ +$/, ''));
    while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    return lines.join('\n');
  });
}
const state = (page) => page.evaluate(() => ({...window.dissabbiatore.state}));

// Polls until `test(screen)` holds, for up to 10 s; the last screen.
async function waitScreen(page, test) {
  const start = Date.now();
  let shown = '';
  while (Date.now() - start < 10000) {
    shown = await screen(page);
    if (test(shown)) return {ok: true, shown};
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return {ok: false, shown};
}
const waitText = (page, text) => waitScreen(page, (shown) => shown.includes(text));
async function waitEnd(page, limit = 10000) {
  const start = Date.now();
  while (Date.now() - start < limit) {
    const now = await state(page);
    if (now.status !== null) return now.status;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return null;
}
// Keys from a file that tmux's scenarios read too, one a line: "=TEXT" is
// text typed as it is, anything else a key by name.
const keyNames = {Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown'};
async function sendSteps(page, file) {
  for (const step of fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '')) {
    if (step.startsWith('=')) await page.keyboard.type(step.slice(1));
    else await page.keyboard.press(keyNames[step] || step);
  }
}
async function answer(page, text) {
  if (text) await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}
async function control(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}
// A keypad key as a keyboard with NumLock on sends it.
async function keypad(page, digit) {
  const client = await page.target().createCDPSession();
  const key = {key: digit, code: `Numpad${digit}`, windowsVirtualKeyCode: 96 + Number(digit), location: 3};
  await client.send('Input.dispatchKeyEvent', {type: 'keyDown', text: digit, ...key});
  await client.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
}

// The worked example's answers, one a line, as the tmux scenarios type them.
const workedAnswers = fs.readFileSync(path.join(golden, 'worked_example.in'), 'latin1').replace(/\n$/, '').split('\n');

// Types `answers`, each once the program has taken the one before it (what
// the terminal holds changed, and the program waits), and waits for the
// end: the status, or null.
async function typeToTheEnd(page, answers = workedAnswers) {
  await typeAnswers(page, answers);
  return waitEnd(page);
}
// Each answer once the program has written what came before it, typed by
// `type` (the keyboard, by default).
async function typeAnswers(page, answers, type = (text) => answer(page, text)) {
  let before = '';
  for (const text of answers) {
    const start = Date.now();
    while (Date.now() - start < 10000) {
      const now = await transcript(page);
      if (now !== before && !(await state(page)).busy) {
        before = now;
        break;
      }
      await sleep(20);
    }
    await type(text);
  }
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Polls `test` in the page until it holds, for up to 10 s.
async function until(page, test, ...args) {
  const start = Date.now();
  while (Date.now() - start < 10000) {
    if (await page.evaluate(test, ...args)) return true;
    await sleep(20);
  }
  return false;
}

// The whole dialogue, screen by screen, against tmux's screens/NAME/NN.txt;
// after the last key the page writes its own line where the shell shows its
// prompt.
async function dialogueScreens(browser, name, columns, rows) {
  const page = await open(browser, columns, rows);
  for (let step = 0; step <= workedAnswers.length; ++step) {
    let expected = fs.readFileSync(path.join(screens, name, `${String(step).padStart(2, '0')}.txt`), 'utf8')
                       .replace(/\n+$/, '');
    const last = step === workedAnswers.length;
    if (last) expected = expected.replace(/\n\$$/, '\n[stato 0]');
    const seen = await waitScreen(page, (shown) => shown === expected);
    if (!seen.ok) return fail(name, `screen ${step} differs:\n--- expected\n${expected}\n--- shown\n${seen.shown}`);
    if (!last) await answer(page, workedAnswers[step]);
  }
  const status = await waitEnd(page);
  if (status !== 0) return fail(name, `status ${status}`);
  // The report is the one that -r writes for the same answers.
  const report = Buffer.from(await page.evaluate(() => window.dissabbiatore.report()));
  if (!report.equals(fs.readFileSync(path.join(golden, 'worked_example.report'))))
    return fail(name, 'the report differs from worked_example.report');
  // The history holds every screen: the rows tmux's history scenario
  // looks for, each a whole row.
  const whole = (await transcript(page)).split('\n');
  for (const row of ['Portata in ingresso Q[l/s]=? 150',
                     'Diametro particella da considerare (0.4-0.5 mm), D[mm]? 0.45',
                     ' 2.041453      0.08741221    39.33549      2.043154',
                     'CONVERGENZA RAGGIUNTA, PREMI INVIO PER CONTINUARE',
                     'W= 0.08741221 m/s           U= 0.3 m/s    V= 0.04637253 m/s',
                     'La lunghezza totale del dissabbiatore Ltot=L+H e\' quindi 3.253498 m']) {
    if (columns === 80 && !whole.includes(row)) return fail(name, `the history has no row '${row}'`);
  }
  return finish(page, name);
}

// The tmux scenario's edits on a narrow terminal, then Ctrl+C.
async function editingNarrow(browser) {
  const page = await open(browser, 30, 14);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('editing', 'no prompt');
  await page.keyboard.type('999');
  if (!(await waitText(page, '=? 9')).ok) return fail('editing', 'no echo');
  await page.keyboard.press('Escape');
  if (!(await waitScreen(page, (shown) => !shown.includes('=? 9'))).ok) return fail('editing', 'Esc did not empty the line');
  await sendSteps(page, path.join(screens, 'narrow_edited.keys'));
  const expected = fs.readFileSync(path.join(screens, 'narrow_edited.txt'), 'utf8').replace(/\n+$/, '');
  const seen = await waitScreen(page, (shown) => shown === expected);
  if (!seen.ok) return fail('editing', `${JSON.stringify(await state(page))} ${page.errors} the screen differs:\n--- expected\n${expected}\n--- shown\n${seen.shown}`);
  await page.keyboard.press('Enter');
  for (const text of ['0.3', '0.5', '0.5']) await answer(page, text);
  if (!(await waitText(page, 'Q/A= 0.6 m/s > u= 0.3 m/s')).ok) return fail('editing', `the answer is not 150:\n${await transcript(page)}\n${JSON.stringify(await state(page))}`);
  await control(page, 'KeyC');
  const status = await waitEnd(page);
  if (status !== 130) return fail('editing', `Ctrl+C gave status ${status}, not 130`);
  return finish(page, 'editing');
}

// The widget's editing keys, and the keypad's digits: "50", Home, "1", End,
// "9", Backspace, Left, Left, Delete, "5" gives 150, as "1", "5", "0" on the
// keypad does; Ctrl+\ ends with 131.
async function keys(browser) {
  const page = await open(browser, 80, 25);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('keys', 'no prompt');
  await page.keyboard.type('50');
  await page.keyboard.press('Home');
  await page.keyboard.type('1');
  await page.keyboard.press('End');
  await page.keyboard.type('9');
  for (const key of ['Backspace', 'ArrowLeft', 'ArrowLeft', 'Delete']) await page.keyboard.press(key);
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  if (!(await waitText(page, 'Q[l/s]=? 150')).ok) return fail('keys', 'the editing keys did not give 150');
  for (const digit of ['0', '3']) await keypad(page, digit);
  if (!(await waitText(page, 'u[m/s]=? 03')).ok) return fail('keys', 'the keypad digits did not type');
  await control(page, 'Backslash');
  const status = await waitEnd(page);
  if (status !== 131) return fail('keys', `Ctrl+\\ gave status ${status}, not 131`);
  return finish(page, 'keys');
}

// Resizes while an answer is typed, as in tmux: after a narrowing the
// prompt and its answer wrap at the new width, whole, and the keys typed
// next land after it; after a widening they are one row again. At the B
// prompt 80 columns, 60 and 80 again. What the program wrote is whole, in
// order, in the terminal's history and screen.
async function resize(browser) {
  const page = await open(browser, 80, 25);
  const row = (text) => waitScreen(page, (shown) => shown.split('\n').includes(text));
  const size = (columns, rows) => page.evaluate((c, r) => window.dissabbiatore.term.resize(c, r), columns, rows);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('resize', 'no prompt');
  await answer(page, '150');
  if (!(await waitText(page, 'u[m/s]=?')).ok) return fail('resize', 'no second prompt');
  await size(40, 10);
  await page.keyboard.type('0.3');
  const narrow = await row('0-0.50 m/s), u[m/s]=? 0.3');
  if (!narrow.ok) return fail('resize', `the prompt and its answer do not wrap at 40:\n${narrow.shown}`);
  if (!narrow.shown.split('\n').every((line) => line.length <= 40)) return fail('resize', `a row is wider than 40:\n${narrow.shown}`);
  await size(80, 25);
  const wide = await row("Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=? 0.3");
  if (!wide.ok) return fail('resize', `the prompt and its answer are not one row again:\n${wide.shown}`);
  await page.keyboard.press('Enter');
  if (!(await waitText(page, 'B[m]=?')).ok) return fail('resize', 'no B prompt');
  await size(60, 25);
  const sixty = await row('? 0.3');
  if (!sixty.ok) return fail('resize', `the u prompt and its answer are not wrapped at 60:\n${sixty.shown}`);
  await size(80, 25);
  if (!(await row("Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=? 0.3")).ok)
    return fail('resize', 'the u prompt and its answer are not one row again at 80');
  for (const text of ['0.5', '0.5']) await answer(page, text);
  if (!(await waitText(page, 'Q/A= 0.6 m/s > u= 0.3 m/s')).ok) return fail('resize', 'the answers are not 150 and 0.3');
  const held = (await transcript(page)).replace(/\s/g, '');
  let at = 0;
  for (const line of ['Programma per la verifica di un dissabbiatore longitudinale ideale', 'Portata in ingresso Q[l/s]=? 150',
                      "Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=? 0.3",
                      'Larghezza utile del dissabbiatore B[m]=? 0.5', 'Altezza utile del dissabbiatore H[m]=? 0.5',
                      'Q/A= 0.6 m/s > u= 0.3 m/s, cambia le dimensioni']) {
    const found = held.indexOf(line.replace(/\s/g, ''), at);
    if (found < 0) return fail('resize', `"${line}" is not whole in history and screen after the lines before it`);
    at = found + line.replace(/\s/g, '').length;
  }
  return finish(page, 'resize');
}

// A paste of 200 000 characters is one answer, taken whole: "150" and
// blanks.
async function longPaste(browser) {
  const page = await open(browser, 80, 25);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('paste', 'no prompt');
  await page.evaluate(() => window.dissabbiatore.term.paste('150' + ' '.repeat(199997)));
  await page.keyboard.press('Enter');
  for (const text of ['0.3', '0.5', '0.5']) await answer(page, text);
  const start = Date.now();
  let seen = {ok: false};
  while (!seen.ok && Date.now() - start < 60000) seen = await waitText(page, 'Q/A= 0.6 m/s > u= 0.3 m/s');
  if (!seen.ok) return fail('paste', `the answer is not 150:\n${seen.shown}`);
  return finish(page, 'paste');
}

// Without a size asked for, the terminal fills the window and follows it;
// the page says what the program is under it.
async function fitted(browser) {
  const page = await open(browser);
  await page.setViewport({width: 1000, height: 700});
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('fitted', 'no prompt');
  const size = () => page.evaluate(() => [window.dissabbiatore.term.cols, window.dissabbiatore.term.rows]);
  const [columns, rows] = await size();
  await page.setViewport({width: 600, height: 400});
  const start = Date.now();
  let now = await size();
  while (now[0] >= columns && Date.now() - start < 5000) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    now = await size();
  }
  if (!(now[0] < columns && now[1] < rows)) return fail('fitted', `${columns}x${rows}, then ${now.join('x')}`);
  const narrow = await waitScreen(page, (shown) => shown.split('\n').every((row) => row.length <= now[0]) &&
                                                   shown.includes('Q[l/s]=?'));
  if (!narrow.ok) return fail('fitted', `the screen did not follow the window:\n${narrow.shown}`);
  const about = await page.$eval('#about', (element) => element.textContent);
  if (!about.includes('dissabbiatore') || !about.includes('README.md')) return fail('fitted', `the line under it: ${about}`);
  const title = await page.title();
  if (!title.startsWith('dissabbiatore')) return fail('fitted', `the title: ${title}`);
  return finish(page, 'fitted');
}

// A phone's keyboard: every character comes as a key down of code 229 and
// an input event with the text, Enter as an input event too, or dictation:
// the text with no key down at all. The worked example completes by each.
async function phoneKeyboard(browser, how) {
  const name = `phone_keyboard_${how}`;
  const page = await open(browser, 80, 25);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  const type = (text, how) => page.evaluate((text, how) => {
    const area = window.dissabbiatore.term.textarea;
    area.focus();
    const pieces = how === 'dictation' ? [text] : Array.from(text);
    for (const piece of pieces) {
      if (how === 'keys') {
        const down = new KeyboardEvent('keydown', {key: 'Unidentified', bubbles: true, cancelable: true});
        Object.defineProperty(down, 'keyCode', {get: () => 229});
        area.dispatchEvent(down);
      }
      area.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: piece, bubbles: true}));
    }
    area.dispatchEvent(new InputEvent('input', {inputType: 'insertLineBreak', bubbles: true}));
  }, text, how);
  await typeAnswers(page, workedAnswers, (text) => type(text, how));
  const status = await waitEnd(page);
  if (status !== 0) return fail(name, `status ${status}:\n${await screen(page)}`);
  const shown = await transcript(page);
  if (!shown.includes("Ltot=L+H e' quindi 3.253498 m")) return fail(name, `not the worked example's result:\n${shown}`);
  return finish(page, name);
}

// A low window (400 % zoom of a 1920 x 1080 screen, a phone held sideways):
// the description folds away and the terminal keeps 10 rows at least; the
// guide's link stays. Forced colours (high contrast): the cursor is drawn
// in the system's colours, not in the background's.
async function lowAndHighContrast(browser) {
  const name = 'low_and_high_contrast';
  const page = await open(browser);
  await page.setViewport({width: 480, height: 270});
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  const start = Date.now();
  let rows = 0;
  do {
    rows = await page.evaluate(() => window.dissabbiatore.term.rows);
    if (rows >= 10) break;
    await sleep(20);
  } while (Date.now() - start < 5000);
  if (rows < 10) return fail(name, `${rows} rows at 480x270`);
  const link = await page.$eval('#open-guide', (a) => {
    const r = a.getBoundingClientRect();
    return r.width > 0 && document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) === a;
  });
  if (!link) return fail(name, 'the guide\'s link is not there to click at 480x270');
  const cursor = () => page.evaluate(() => {
    const c = document.querySelector('#terminal .xterm-cursor');
    const area = document.querySelector('#terminal .xterm-screen');
    return c ? [getComputedStyle(c).backgroundColor, getComputedStyle(document.body).backgroundColor,
                getComputedStyle(area).backgroundColor] : null;
  });
  const client = await page.createCDPSession();
  await client.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
  const colours = await cursor();
  if (!colours) return fail(name, 'no cursor');
  if (colours[0] === colours[1]) return fail(name, `in forced colours the cursor is the page's colour: ${colours.join(' ')}`);
  await client.send('Emulation.setEmulatedMedia', {features: []});
  return finish(page, name);
}

// Typed answers are not lost without a word: an answers file opened during
// a typed run asks first (no: the run goes on; yes: the file's run), and so
// does a reload (no: the page stays, with what was typed).
async function typedWorkKept(browser) {
  const name = 'typed_work_kept';
  const page = await open(browser, 80, 25);
  const dialogs = [];
  let accept = false;
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.type());
    if (accept) await dialog.accept();
    else await dialog.dismiss();
  });
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  await page.keyboard.type('15');
  if (!(await waitText(page, 'Q[l/s]=? 15')).ok) return fail(name, 'the typed answer is not shown');
  const file = path.join(golden, 'worked_example.in');
  await (await page.$('#answers')).uploadFile(file);
  const until = async (test) => {
    const start = Date.now();
    while (!test() && Date.now() - start < 5000) await sleep(20);
    return test();
  };
  if (!(await until(() => dialogs.length === 1))) return fail(name, 'no question before the file took the run');
  await sleep(200);
  if (!(await screen(page)).includes('Q[l/s]=? 15')) return fail(name, 'the typed run did not go on after "no"');
  page.reload().catch(() => {});
  if (!(await until(() => dialogs.length === 2))) return fail(name, 'no question before the reload');
  if (dialogs[1] !== 'beforeunload') return fail(name, `the reload asked with a ${dialogs[1]}`);
  await sleep(200);
  if (!(await screen(page)).includes('Q[l/s]=? 15')) return fail(name, 'the page did not stay after "no"');
  accept = true;
  await (await page.$('#answers')).uploadFile(file);
  if (await waitEnd(page) !== 0) return fail(name, 'the file\'s run did not end with 0 after "yes"');
  return finish(page, name);
}

// After the end the whole dialogue can be copied without a mouse: Ctrl+A
// selects all that the terminal holds, Ctrl+C copies it; "Copia il
// dialogo" puts the report's text on the clipboard.
async function copyAfterTheEnd(browser) {
  const name = 'copy_after_the_end';
  const page = await open(browser, 80, 25);
  await page.browserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write',
                                                               'clipboard-sanitized-write']);
  if (await typeToTheEnd(page) !== 0) return fail(name, 'the worked example did not end with 0');
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  await page.evaluate(() => window.dissabbiatore.term.focus());
  await control(page, 'KeyA');
  await control(page, 'KeyC');
  const selected = await clipboard();
  for (const line of ['Programma per la verifica di un dissabbiatore longitudinale ideale',
                      "La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m"])
    if (!selected.includes(line)) return fail(name, `Ctrl+A, Ctrl+C: no "${line}" in what was copied`);
  const hidden = await page.$eval('#copy', (b) => b.hidden);
  if (hidden) return fail(name, 'no "Copia il dialogo" after the end');
  await page.click('#copy');
  const report = Buffer.from(await page.evaluate(() => window.dissabbiatore.report())).toString('utf8');
  const copied = await clipboard();
  if (copied !== report) return fail(name, '"Copia il dialogo" did not copy the report\'s text');
  return finish(page, name);
}

// axe-core finds nothing to report on the page, at the start, during a run
// and after its end, and in the relazione it offers, in the light and the
// dark colours.
async function accessible(browser) {
  const name = 'accessible';
  const axe = require('axe-core');
  for (const scheme of ['light', 'dark']) {
    const page = await open(browser, 80, 25);
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    const check = async (when) => {
      await page.evaluate(axe.source);
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations.map(
          (v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
      return found.length === 0 ? '' : `${scheme}, ${when}: ${found.join('; ')}`;
    };
    if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
    let found = await check('at the start');
    if (found) return fail(name, found);
    await typeAnswers(page, workedAnswers.slice(0, 3));
    if (!(await waitText(page, 'H[m]=?')).ok) return fail(name, 'no H prompt');
    found = await check('during the run');
    if (found) return fail(name, found);
    if (await typeToTheEnd(page, workedAnswers.slice(3)) !== 0) return fail(name, 'the worked example did not end with 0');
    found = await check('after the end');
    if (found) return fail(name, found);
    // The relazione the page offers, opened on its own.
    const html = Buffer.from(await page.evaluate(() => window.dissabbiatore.relazione())).toString('utf8');
    const opened = await browser.newPage();
    await opened.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    await opened.setContent(html);
    await opened.evaluate(axe.source);
    const inRelazione = await opened.evaluate(async () => (await window.axe.run(document)).violations.map(
        (v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
    await opened.close();
    if (inRelazione.length > 0) return fail(name, `${scheme}, the relazione: ${inRelazione.join('; ')}`);
    if (scheme === 'dark') return finish(page, name);
    await page.close();
  }
}

// Nothing the page shows is covered by the terminal, at several window
// sizes, before the end (at a prompt) and after it (the status sentence
// and its buttons): each visible control takes a click at its corners and
// centre, and the terminal's rows end above the bar.
async function nothingCovered(browser) {
  const name = 'nothing_covered';
  const covered = (page) => page.evaluate(() => {
    const problems = [];
    const rows = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
    const box = document.getElementById('terminal').getBoundingClientRect();
    if (rows.bottom > box.bottom + 0.5) problems.push(`the rows end at ${rows.bottom}, below their box (${box.bottom})`);
    for (const element of document.querySelectorAll('#touch button, #bar button, #bar [role=status], #about a')) {
      if (element.hidden || getComputedStyle(element).display === 'none') continue;
      // An inline link that wraps has a box for each of its lines.
      for (const r of element.getClientRects()) {
        if (r.width === 0 || r.height === 0) continue;
        const named = element.id || element.textContent.trim();
        if (r.top < rows.bottom && r.bottom > rows.top && r.left < rows.right && r.right > rows.left)
          problems.push(`${named} overlaps the rows`);
        for (const [x, y] of [[r.left + 1, r.top + 1], [(r.left + r.right) / 2, (r.top + r.bottom) / 2],
                              [r.right - 1, r.bottom - 1]]) {
          const hit = document.elementFromPoint(x, y);
          if (!hit || !(hit === element || element.contains(hit)))
            problems.push(`${named} at ${Math.round(x)},${Math.round(y)}: ` +
                          `${hit ? hit.id || hit.className || hit.tagName : 'outside the window'}`);
        }
      }
    }
    return problems;
  });
  for (const [width, height] of [[1000, 700], [600, 400], [390, 844], [1280, 600]]) {
    const page = await open(browser);
    await page.setViewport({width, height});
    if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, `${width}x${height}: no prompt`);
    let problems = await covered(page);
    if (problems.length > 0) return fail(name, `${width}x${height}, at the first prompt: ${problems.join('; ')}`);
    if (await typeToTheEnd(page) !== 0) return fail(name, `${width}x${height}: the worked example did not end with 0`);
    const start = Date.now();
    do {
      problems = await covered(page);
      if (problems.length === 0) break;
      await sleep(20);
    } while (Date.now() - start < 5000);
    if (problems.length > 0) return fail(name, `${width}x${height}, after the end: ${problems.join('; ')}`);
    if (page.requests.length > 0 || page.errors.length > 0) return finish(page, name);
    await page.close();
  }
  passed += 1;
}

// The slowest computation, from an answers file opened on the page: the
// transcript has the x86-64 build's bytes.
// The file comes through the page's button, or dropped on the page.
// 'at once' drops it as the page's script has run, before the run that
// the page starts by itself has read anything: the file's run must take
// the file's answers and nothing else.
async function answersFile(browser, folder, name, how) {
  const file = path.join(folder, `${name}.in`);
  const page = await open(browser, 80, 25, how === 'at once' ? dropAtOnce(fs.readFileSync(file)) : undefined);
  if (how === 'drop') {
    await page.evaluate(dropInPage, Array.from(fs.readFileSync(file)));
  } else if (how === 'button') {
    await (await page.$('#answers')).uploadFile(file);
  }
  const start = Date.now();
  const status = await waitEnd(page, 120000);
  const expectedStatus = fs.existsSync(path.join(folder, `${name}.status`))
                             ? Number(fs.readFileSync(path.join(folder, `${name}.status`), 'utf8')) : 0;
  if (status !== expectedStatus) return fail(name, `status ${status}, not ${expectedStatus}`);
  const bytes = Buffer.from(await page.evaluate(() => window.dissabbiatore.transcript()));
  if (!bytes.equals(fs.readFileSync(path.join(folder, `${name}.out`)))) return fail(name, 'the transcript differs');
  console.log(`${name} from an answers file (${how}): ${Date.now() - start} ms in the page`);
  return finish(page, name);
}

// After the end the finished run stays: the keys people press there
// scroll or do nothing, Tab goes on to the page's buttons, and only
// "Ricomincia" starts another run.
async function resultsSurvive(browser) {
  const name = 'results_survive_the_end';
  const page = await open(browser, 80, 25);
  if (await typeToTheEnd(page) !== 0) return fail(name, 'the worked example did not end with 0');
  const kept = await transcript(page);
  const report = await page.evaluate(() => window.dissabbiatore.report());
  for (const key of ['ArrowUp', 'PageUp', 'Home', 'Escape', 'Enter', 'Enter', 'x', 'ArrowDown']) {
    await page.keyboard.press(key);
  }
  await control(page, 'KeyC');
  await sleep(300);  // time for a new run to start, were one to start
  const now = await state(page);
  if (now.run !== 1 || now.status !== 0) return fail(name, `the keys after the end started run ${now.run}`);
  if ((await transcript(page)) !== kept) return fail(name, 'what the terminal holds changed after the end');
  if (JSON.stringify(await page.evaluate(() => window.dissabbiatore.report())) !== JSON.stringify(report))
    return fail(name, 'the report changed after the end');
  // Home scrolled to the top, End back to the bottom.
  await page.keyboard.press('Home');
  if (!(await until(page, () => window.dissabbiatore.term.buffer.active.viewportY === 0)))
    return fail(name, 'Home did not scroll to the top');
  await page.keyboard.press('End');
  if (!(await until(page, () => {
    const buffer = window.dissabbiatore.term.buffer.active;
    return buffer.viewportY === buffer.baseY;
  }))) return fail(name, 'End did not scroll to the bottom');
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'again') return fail(name, `Tab went to '${focused}', not to "Ricomincia"`);
  await page.keyboard.press('Enter');
  if (!(await until(page, () => window.dissabbiatore.state.run === 2 && window.dissabbiatore.state.running)))
    return fail(name, 'Enter on "Ricomincia" started no run');
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'the new run shows no prompt');
  return finish(page, name);
}

// With a selection, the copy keys copy it and do nothing else; without
// one Ctrl+C is the terminal's. The paste keys paste.
async function copyAndPaste(browser) {
  const name = 'copy_and_paste';
  const page = await open(browser, 80, 25);
  await page.browserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write',
                                                               'clipboard-sanitized-write']);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const row = await page.evaluate(() => {
    const buffer = window.dissabbiatore.term.buffer.active;
    for (let y = 0; y < buffer.length; ++y)
      if (buffer.getLine(y).translateToString(true).startsWith('Portata')) return y;
    return -1;
  });
  const copies = [['Control', 'KeyC'], ['Control', 'Shift', 'KeyC'], ['Control', 'Insert']];
  for (const [index, keys] of copies.entries()) {
    const word = ['Portata', 'ingresso', 'Q[l/s]'][index];
    const column = 'Portata in ingresso Q[l/s]'.indexOf(word);
    await page.evaluate((column, row, length) => window.dissabbiatore.term.select(column, row, length),
                        column, row, word.length);
    for (const key of keys) await page.keyboard.down(key);
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
    await sleep(100);
    const now = await state(page);
    if (!now.running) return fail(name, `${keys.join('+')} with a selection ended the run (${now.status})`);
    const copied = await clipboard();
    if (copied !== word) return fail(name, `${keys.join('+')} copied '${copied}', not '${word}'`);
  }
  await page.evaluate(() => window.dissabbiatore.term.clearSelection());
  await page.evaluate(() => navigator.clipboard.writeText('150'));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', {commands: ['Paste']});
  await page.keyboard.up('Control');
  if (!(await waitText(page, 'Q[l/s]=? 150')).ok) return fail(name, `Ctrl+V did not paste:\n${await screen(page)}`);
  const shown = await screen(page);
  if (shown.includes('^V') || !shown.split('\n').includes('Portata in ingresso Q[l/s]=? 150'))
    return fail(name, `Ctrl+V typed more than the paste:\n${shown}`);
  await control(page, 'KeyC');
  if (await waitEnd(page) !== 130) return fail(name, 'Ctrl+C without a selection did not end the run with 130');
  return finish(page, name);
}

// A screen reader reads the dialogue as it is written; every label is
// Italian; once the run has ended, Tab reaches every control.
async function screenReader(browser) {
  const name = 'screen_reader';
  const page = await open(browser, 80, 25);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  const label = await page.$eval('.xterm-helper-textarea', (area) => area.getAttribute('aria-label'));
  if (!/dissabbiatore/.test(label) || /Terminal/.test(label)) return fail(name, `the input's label: ${label}`);
  // The rows are in the accessibility tree, and new lines reach a live region.
  let tree = '';
  for (const start = Date.now(); !tree.includes('Portata in ingresso Q[l/s]=?') && Date.now() - start < 10000;) {
    tree = JSON.stringify(await page.accessibility.snapshot({interestingOnly: false}));
    await sleep(50);
  }
  if (!tree.includes('Portata in ingresso Q[l/s]=?')) return fail(name, 'the prompt is not in the accessibility tree');
  await answer(page, '150');
  if (!(await until(page, () => Array.from(document.querySelectorAll('[aria-live]'))
                                    .some((region) => region.textContent.includes('u[m/s]')))))
    return fail(name, 'no live region reads the new prompt');
  // No control of the browser's own, in its own language, shows.
  const controls = await page.$$eval('button, input, a, label, select', (all) => all
      .filter((control) => control.getClientRects().length > 0 && control.getBoundingClientRect().width > 1)
      .map((control) => `${control.tagName} ${control.type || ''} ${control.textContent.trim()}`));
  if (controls.some((control) => /^INPUT file/.test(control))) return fail(name, `a file input shows: ${controls}`);
  const english = controls.filter((control) => /Choose|No file|Terminal|Close|Open|Download/.test(control));
  if (english.length > 0) return fail(name, `labels not in Italian: ${english}`);
  for (const text of ['0.3', '0.5', '0.5', '1.3', '0.7', '0.45', '26', '', '', '']) await answer(page, text);
  if (await waitEnd(page) !== 0) return fail(name, 'the worked example did not end with 0');
  const reached = [];
  for (let step = 0; step < 8; ++step) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
  }
  for (const id of ['again', 'report', 'open', 'open-guide'])
    if (!reached.includes(id)) return fail(name, `Tab never reached '${id}': ${reached.join(' ')}`);
  // The guide opens on the page, in Italian, and closes.
  await page.click('#open-guide');
  if (!(await until(page, () => document.getElementById('guide').open &&
                               document.getElementById('guide').textContent.includes('Come si usa (in italiano)'))))
    return fail(name, 'the guide did not open with the README');
  await page.keyboard.press('Escape');
  if (!(await until(page, () => !document.getElementById('guide').open))) return fail(name, 'Esc did not close the guide');
  return finish(page, name);
}

// The browser's print gives the whole dialogue, black on white, without
// the controls: every line of the report, in order, on A4 pages.
async function printed(browser) {
  const name = 'printed';
  const page = await open(browser, 80, 25);
  if (await typeToTheEnd(page) !== 0) return fail(name, 'the worked example did not end with 0');
  await page.emulateMediaType('print');
  const colours = await page.$eval('#printed', (pre) => {
    const style = getComputedStyle(pre);
    return [style.display, style.color, getComputedStyle(document.body).backgroundColor];
  });
  if (colours[0] === 'none' || colours[1] !== 'rgb(0, 0, 0)' || !['rgb(255, 255, 255)'].includes(colours[2]))
    return fail(name, `printed as ${colours.join(', ')}`);
  const pdf = path.join(require('os').tmpdir(), `dissabbiatore-printed-${process.pid}.pdf`);
  await page.pdf({path: pdf, format: 'A4'});
  const text = require('child_process').execFileSync('pdftotext', ['-layout', pdf, '-']).toString('latin1');
  fs.unlinkSync(pdf);
  for (const control of ['Ricomincia', 'Scarica', 'Apri un file', 'stato 0]'])
    if (text.includes(control)) return fail(name, `the printed pages show '${control}'`);
  const leading = await page.$eval('#printed', (pre) => pre.textContent.split('\n').findIndex((l) => l.trim() !== ''));
  if (leading !== 0) return fail(name, `the printed dialogue begins with ${leading} blank lines`);
  const printedLines = text.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  let at = 0;
  const report = fs.readFileSync(path.join(golden, 'worked_example.report'), 'latin1').split('\n');
  for (const line of report.map((line) => line.trim().replace(/ +/g, ' ')).filter((line) => line !== '')) {
    while (at < printedLines.length && printedLines[at].replace(/ +/g, ' ') !== line) at += 1;
    if (at === printedLines.length) return fail(name, `the printed pages lack, in its place, '${line}'`);
  }
  return finish(page, name);
}

// The slowest computation runs off the page's main thread: a 10 ms timer
// keeps its pace, and the page says that it computes.
async function neverFrozen(browser) {
  const name = 'never_frozen';
  const page = await open(browser, 80, 25);
  await page.evaluate(() => {
    window.longestGap = 0;
    window.sawComputing = false;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
      if (document.getElementById('ended').textContent.includes('Calcolo in corso')) window.sawComputing = true;
    }, 10);
  });
  await (await page.$('#answers')).uploadFile(path.join(here, 'length_walked_to_floor.in'));
  if (await waitEnd(page, 120000) === null) return fail(name, 'no end');
  const [gap, computing] = await page.evaluate(() => [window.longestGap, window.sawComputing]);
  console.log(`${name}: the longest gap of a 10 ms timer during the slowest computation: ${gap.toFixed(0)} ms`);
  if (!computing) return fail(name, 'the page never said that it computes');
  if (gap > 500) return fail(name, `the page stopped for ${gap.toFixed(0)} ms`);
  return finish(page, name);
}

// An answers file larger than the page takes is refused with a word, and
// the run on the page goes on; the largest it takes runs to its end.
async function largeFiles(browser) {
  const name = 'large_files';
  const page = await open(browser, 80, 25);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  const folder = fs.mkdtempSync(path.join(require('os').tmpdir(), 'dissabbiatore-'));
  try {
    const big = path.join(folder, 'grande.txt');
    fs.writeFileSync(big, Buffer.alloc(20 * 1024 * 1024, '1\n'));
    await (await page.$('#answers')).uploadFile(big);
    if (!(await until(page, () => document.getElementById('note').textContent.includes('1 MiB'))))
      return fail(name, 'the 20 MB file was not refused with a word');
    const now = await state(page);
    if (now.run !== 1 || !now.running) return fail(name, 'the refused file stopped the run on the page');
    const largest = path.join(folder, 'una_riga.txt');
    fs.writeFileSync(largest, Buffer.alloc(1024 * 1024, '1'));
    await (await page.$('#answers')).uploadFile(largest);
    const status = await waitEnd(page, 60000);
    if (status !== 1) return fail(name, `a 1 MiB line ended with ${status}, not 1`);
    if (!(await transcript(page)).includes('Risultato senza significato fisico'))
      return fail(name, 'the 1 MiB line did not reach its verdict');
  } finally {
    fs.rmSync(folder, {recursive: true});
  }
  return finish(page, name);
}

// Sizes the dialogue cannot run in start at the smallest it can, and the
// page says why; a window too small for two rows scrolls.
async function smallSizes(browser) {
  for (const [query, columns, rows, said] of [['?rows=1', null, 2, 'rows=1'],
                                               ['?columns=1&rows=1', 2, 2, 'columns=1'],
                                               ['?columns=2.5&rows=3.7', null, null, 'columns=2.5']]) {
    const name = `small_sizes ${query}`;
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.setViewport({width: 800, height: 600});
    await page.goto(`file://${page_file}${query}`);
    if (!(await until(page, () => window.dissabbiatore && window.dissabbiatore.state.busy === false)))
      return fail(name, 'the program did not start');
    const [nowColumns, nowRows, note] = await page.evaluate(() => [window.dissabbiatore.term.cols,
        window.dissabbiatore.term.rows, document.getElementById('note').textContent]);
    if ((columns !== null && nowColumns !== columns) || (rows !== null && nowRows !== rows) || nowColumns < 2 ||
        nowRows < 2) return fail(name, `the terminal is ${nowColumns}x${nowRows}`);
    if (!note.includes(said)) return fail(name, `the page does not say why: '${note}'`);
    const status = await typeToTheEnd(page);
    if (status !== 0) return fail(name, `the worked example ended with ${status}`);
    if (errors.length > 0) return fail(name, errors.join(' '));
    await page.close();
    passed += 1;
  }
  const name = 'small_sizes 800x40';
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 40});
  await page.goto(`file://${page_file}`);
  const status = await typeToTheEnd(page);
  if (status !== 0) return fail(name, `the worked example ended with ${status}`);
  const rows = await page.evaluate(() => window.dissabbiatore.term.rows);
  if (rows < 2) return fail(name, `${rows} rows`);
  await page.close();
  passed += 1;
}

// Where the terminal would put it: the error line on the row after the
// dialogue's last, as written; the status below a wrapped answer cut by
// Ctrl+C; an interrupted run called so.
async function details(browser) {
  const name = 'details';
  let page = await open(browser, 80, 25);
  if (await typeToTheEnd(page, ['0', '0', '0', '26', '', '', '']) !== 1)
    return fail(name, 'the meaningless result did not end with 1');
  const rows = (await transcript(page)).split('\n');
  const at = rows.findIndex((row) => row.startsWith('Risultato senza significato fisico: V <= 0'));
  if (at < 1 || rows[at - 1] !== 'PREMI INVIO PER USCIRE') return fail(name, `the error line follows '${rows[at - 1]}'`);
  const bold = await page.evaluate((at) => window.dissabbiatore.term.buffer.active.getLine(at).getCell(0).isBold(), at);
  if (bold) return fail(name, 'the error line is bold');
  await page.close();

  page = await open(browser, 30, 14);
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  await page.keyboard.type('1'.repeat(70));
  await page.keyboard.press('Home');
  await control(page, 'KeyC');
  if (await waitEnd(page) !== 130) return fail(name, 'Ctrl+C did not end with 130');
  const shown = (await screen(page)).split('\n');
  const ones = shown.join('').split('').filter((c) => c === '1').length;
  if (ones < 70) return fail(name, `the status line was written over the answer:\n${shown.join('\n')}`);
  if (!shown[shown.length - 1].startsWith('[stato 130]')) return fail(name, `the last row: ${shown[shown.length - 1]}`);
  const said = await page.$eval('#ended', (ended) => ended.textContent);
  if (!said.includes('interrotta (stato 130)')) return fail(name, `the page says '${said}'`);
  return finish(page, name);
}

// Served over http, the page asks for nothing but itself (no favicon).
async function servedOverHttp(browser) {
  const name = 'served_over_http';
  const asked = [];
  const server = require('http').createServer((request, response) => {
    asked.push(request.url);
    if (request.url !== '/dissabbiatore.html') {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    response.end(fs.readFileSync(page_file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/dissabbiatore.html`);
    if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
    await sleep(500);
    if (asked.join(' ') !== '/dissabbiatore.html') return fail(name, `the page asked for ${asked.join(' ')}`);
    await page.close();
    passed += 1;
  } finally {
    server.close();
  }
}

// On a phone: the row of the keys its keyboard lacks, which send what the
// keys send.
async function touchRow(browser) {
  const name = 'touch_row';
  const page = await open(browser, undefined, undefined, (page) => page.emulate({
    viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
  }));
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
  // A phone's details: a keyboard for numbers with an Enter key, targets a
  // finger can take, and the on-screen keyboard making room for the page.
  const phone = await page.evaluate(() => ({
    inputmode: document.querySelector('.xterm-helper-textarea').getAttribute('inputmode'),
    enterkeyhint: document.querySelector('.xterm-helper-textarea').getAttribute('enterkeyhint'),
    viewport: document.querySelector('meta[name=viewport]').content,
    small: [...document.querySelectorAll('#bar button, #about a')]
        .filter((target) => target.getBoundingClientRect().width > 0 && target.getBoundingClientRect().height < 44)
        .map((target) => `${target.textContent.trim()} (${target.getBoundingClientRect().height} px)`),
  }));
  if (phone.inputmode !== 'decimal' || !phone.enterkeyhint) return fail(name, `the text field: ${JSON.stringify(phone)}`);
  if (!phone.viewport.includes('interactive-widget=resizes-content')) return fail(name, `the viewport: ${phone.viewport}`);
  if (phone.small.length > 0) return fail(name, `targets under 44 px: ${phone.small.join(', ')}`);
  const labels = await page.$$eval('#touch button', (buttons) => buttons
      .filter((button) => button.getBoundingClientRect().width > 0).map((button) => button.textContent));
  if (labels.join(' ') !== 'Esc ← → Inizio Fine Canc Invio') return fail(name, `the touch row: '${labels.join(' ')}'`);
  const tap = (key) => page.tap(`#touch [data-key=${key}]`);
  await page.keyboard.type('999');
  await tap('escape');
  if (!(await waitScreen(page, (shown) => !shown.includes('=? 9'))).ok) return fail(name, 'Esc did not empty the line');
  await page.keyboard.type('50');
  await tap('home');
  await page.keyboard.type('1');
  await tap('end');
  await page.keyboard.type('97');
  await tap('left');
  await tap('left');
  await tap('delete');
  await tap('right');
  await tap('delete');
  await tap('enter');
  if (!(await waitText(page, 'Q[l/s]=? 150')).ok) return fail(name, `the touch keys did not give 150:\n${await screen(page)}`);
  const focused = await page.evaluate(() => document.activeElement.className);
  if (!focused.includes('xterm-helper-textarea')) return fail(name, `the terminal lost the focus to '${focused}'`);
  return finish(page, name);
}

// Light and dark follow the system's choice, each readable.
async function colourSchemes(browser) {
  const name = 'colour_schemes';
  const luminance = (hex) => {
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16) / 255)
        .map((c) => c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a, b) => {
    const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  };
  for (const scheme of ['light', 'dark']) {
    const page = await browser.newPage();
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    await page.goto(`file://${page_file}?columns=80&rows=25`);
    if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail(name, 'no prompt');
    const [theme, body] = await page.evaluate(() => [window.dissabbiatore.term.options.theme,
                                                     getComputedStyle(document.body).backgroundColor]);
    const light = luminance(theme.background) > 0.5;
    if (light !== (scheme === 'light')) return fail(name, `${scheme}: the terminal's background is ${theme.background}`);
    if ((body === 'rgb(0, 0, 0)') === (scheme === 'light')) return fail(name, `${scheme}: the page's background is ${body}`);
    for (const colour of ['foreground', 'cursor'])
      if (contrast(theme[colour], theme.background) < 7) return fail(name, `${scheme}: the ${colour} is hard to read`);
    if (contrast(theme.foreground, theme.selectionBackground) < 4.5) return fail(name, `${scheme}: a selection is hard to read`);
    await page.close();
  }
  passed += 1;
}

// The relazione, opened from disk with every other request refused: it
// asks for nothing, prints on at most four A4 pages, draws the chamber to
// scale, and gives every number of the results screens with the
// transcript's digits (the decimal comma in its own text), outside the
// transcript it also holds.
const relazioni = path.join(here, '..', 'relazione');
async function relazioneDocument(browser) {
  const name = 'relazione_document';
  const file = path.join(relazioni, 'worked_example.html');
  const page = await browser.newPage();
  const requests = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url() === `file://${file}`) return request.continue();
    requests.push(request.url());
    request.abort();
  });
  await page.goto(`file://${file}`);
  const pdf = path.join(require('os').tmpdir(), `dissabbiatore-relazione-${process.pid}.pdf`);
  await page.pdf({path: pdf, format: 'A4', preferCSSPageSize: true});
  const info = require('child_process').execFileSync('pdfinfo', [pdf]).toString();
  fs.unlinkSync(pdf);
  const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
  console.log(`${name}: ${pages} A4 pages`);
  if (pages > 4) return fail(name, `${pages} A4 pages`);
  if (requests.length > 0) return fail(name, `requests: ${requests.join(' ')}`);
  // Ltot over H: the results' digits, against the drawing.
  const [width, height, text, scripts] = await page.evaluate(() => {
    const water = document.getElementById('sezione-acqua');
    const outside = document.body.cloneNode(true);
    outside.querySelector('.trascrizione').remove();
    return [Number(water.getAttribute('width')), Number(water.getAttribute('height')), outside.textContent,
            document.querySelectorAll('script').length];
  });
  if (scripts !== 0) return fail(name, 'the relazione carries a script');
  const transcript = fs.readFileSync(path.join(golden, 'worked_example.out'), 'latin1').split('\n');
  const ltot = Number(/quindi\s+(\S+)/.exec(transcript.find((line) => line.includes('Ltot=L+H')))[1]);
  const depth = 0.7;  // the accepted section's H
  if (Math.abs(width / height - ltot / depth) > 0.01 * ltot / depth)
    return fail(name, `the drawing is ${width} by ${height}, not Ltot/H = ${ltot / depth}`);
  // Every number of the results screens, with the transcript's digits (in
  // the document's own text with the decimal comma).
  const from = transcript.findIndex((line) => line.startsWith('W='));
  const numbers = transcript.slice(from).join(' ').match(/-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?/g);
  const missing = numbers.filter((n) => !text.includes(n) && !text.includes(n.replace('.', ',')));
  if (missing.length > 0) return fail(name, `numbers of the results missing: ${missing.join(' ')}`);
  await page.close();
  passed += 1;
}

// A relazione made from answers with markup in them holds no element the
// program did not write, and shows the answers as the characters they are.
async function relazioneMarkup(browser) {
  const name = 'relazione_markup';
  const shape = async (file) => {
    const page = await browser.newPage();
    await page.goto(`file://${path.join(relazioni, file)}`);
    const found = await page.evaluate(() => ({
      elements: [...new Set(Array.from(document.querySelectorAll('*'), (e) => e.tagName.toLowerCase()))].sort(),
      attributes: [...new Set(Array.from(document.querySelectorAll('*'), (e) => e.getAttributeNames()).flat())].sort(),
      text: document.body.textContent,
    }));
    await page.close();
    return found;
  };
  const plain = await shape('worked_example.html'), marked = await shape('markup_in_answers.html');
  const foreign = marked.elements.filter((e) => !plain.elements.includes(e));
  if (foreign.length > 0) return fail(name, `elements the program did not write: ${foreign.join(' ')}`);
  const attributes = marked.attributes.filter((a) => !plain.attributes.includes(a));
  if (attributes.length > 0) return fail(name, `attributes the program did not write: ${attributes.join(' ')}`);
  for (const shown of ['<script>alert(1)</script>', '><img src=x onerror=alert(1)>', 'èà'])
    if (!marked.text.includes(shown)) return fail(name, `the answer '${shown}' is not shown as it is`);
  passed += 1;
}

// The page's "Scarica la relazione": the native option's bytes for the same
// dialogue, the date aside.
async function relazioneFromThePage(browser) {
  const name = 'relazione_from_the_page';
  const page = await open(browser, 80, 25);
  if (await typeToTheEnd(page) !== 0) return fail(name, 'the worked example did not end with 0');
  const button = await page.$eval('#relazione', (b) => !b.hidden && b.textContent);
  if (!button || !button.startsWith('Scarica la relazione')) return fail(name, `the button: ${button}`);
  const bytes = Buffer.from(await page.evaluate(() => window.dissabbiatore.relazione()));
  const masked = bytes.toString('utf8').replace(/<span id="data">[^<]*<\/span>/, '<span id="data">DATA</span>');
  if (masked !== fs.readFileSync(path.join(relazioni, 'worked_example.html'), 'utf8'))
    return fail(name, 'the relazione differs from the native one');
  return finish(page, name);
}

// BROWSER=firefox runs the scenarios that need no Chromium of their own in
// Firefox (FIREFOX: the browser, /usr/bin/firefox-esr by default), over
// WebDriver BiDi.
const firefox = process.env.BROWSER === 'firefox';
const inFirefox = ['worked_example_80x25', 'worked_example_50x16', 'editing', 'resize', 'results_survive_the_end', 'nothing_covered',
                   'worked_example_dropped', 'length_walked_to_floor', 'small_sizes', 'details'];

// Each scenario, by name, given the browser.
const scenarios = {
  worked_example_80x25: (browser) => dialogueScreens(browser, 'worked_example_80x25', 80, 25),
  worked_example_50x16: (browser) => dialogueScreens(browser, 'worked_example_50x16', 50, 16),
  editing: (browser) => editingNarrow(browser),
  keys: (browser) => keys(browser),
  resize: (browser) => resize(browser),
  fitted: (browser) => fitted(browser),
  nothing_covered: (browser) => nothingCovered(browser),
  accessible: (browser) => accessible(browser),
  copy_after_the_end: (browser) => copyAfterTheEnd(browser),
  typed_work_kept: (browser) => typedWorkKept(browser),
  low_and_high_contrast: (browser) => lowAndHighContrast(browser),
  phone_keyboard_keys: (browser) => phoneKeyboard(browser, 'keys'),
  phone_keyboard_dictation: (browser) => phoneKeyboard(browser, 'dictation'),
  paste: (browser) => longPaste(browser),
  worked_example_dropped: (browser) => answersFile(browser, golden, 'worked_example', 'drop'),
  worked_example_dropped_at_once: (browser) => answersFile(browser, golden, 'worked_example', 'at once'),
  // The slowest computation: 26 million passes of the length's walk.
  length_walked_to_floor: (browser) => answersFile(browser, here, 'length_walked_to_floor', 'button'),
  results_survive_the_end: (browser) => resultsSurvive(browser),
  copy_and_paste: (browser) => copyAndPaste(browser),
  screen_reader: (browser) => screenReader(browser),
  printed: (browser) => printed(browser),
  never_frozen: (browser) => neverFrozen(browser),
  large_files: (browser) => largeFiles(browser),
  small_sizes: (browser) => smallSizes(browser),
  details: (browser) => details(browser),
  served_over_http: (browser) => servedOverHttp(browser),
  touch_row: (browser) => touchRow(browser),
  colour_schemes: (browser) => colourSchemes(browser),
  relazione_document: (browser) => relazioneDocument(browser),
  relazione_markup: (browser) => relazioneMarkup(browser),
  relazione_from_the_page: (browser) => relazioneFromThePage(browser),
};
const chosen = Object.keys(scenarios).filter((name) => (!only || only === name) &&
                                                      (!firefox || inFirefox.includes(name)));

(async () => {
  if (listing) {
    for (const name of chosen) console.log(name);
    return;
  }
  if (chosen.length === 0) {
    console.log(`page tests: no scenario '${only}'${firefox ? ' in Firefox' : ''}`);
    process.exitCode = 2;
    return;
  }
  const puppeteer = require('puppeteer-core');
  const root = process.getuid && process.getuid() === 0;
  const browser = firefox ? await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
  }) : await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-dev-shm-usage',
           '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  try {
    for (const name of chosen) {
      try {
        await scenarios[name](browser);
      } catch (error) {
        fail(name, error.stack || String(error));
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`page tests: ${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
})();
