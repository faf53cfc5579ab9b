// The page in headless Chromium, opened from disk with the network cut
// off: the tmux scenarios' twins, against the same expected screens.
//   node tests/web/page_test.js build-web/dissabbiatore.html [ONLY]
// (NODE_PATH: the node_modules with puppeteer-core; CHROMIUM: the browser,
// /usr/bin/chromium by default). The screen is the widget's viewport, as
// tmux's capture-pane gives it: rows without their trailing blanks, blank
// rows at the end dropped.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const page_file = path.resolve(process.argv[2]);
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

const workedAnswers = ['150', '0.3', '0.5', '0.5', '1.3', '0.7', '0.45', '26', '', '', ''];

// The whole dialogue, screen by screen, against tmux's screens/NAME/NN.txt;
// after the last key the page adds its own line where the shell shows its
// prompt.
async function dialogueScreens(browser, name, columns, rows) {
  const page = await open(browser, columns, rows);
  for (let step = 0; step <= workedAnswers.length; ++step) {
    let expected = fs.readFileSync(path.join(screens, name, `${String(step).padStart(2, '0')}.txt`), 'utf8')
                       .replace(/\n+$/, '');
    const last = step === workedAnswers.length;
    if (last) expected = expected.replace(/\n\$$/, '');
    const seen = await waitScreen(page, (shown) => last ? shown.startsWith(expected) : shown === expected);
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
  await page.keyboard.type('170');
  for (const key of ['ArrowLeft', 'ArrowLeft', 'Delete']) await page.keyboard.press(key);
  await page.keyboard.type('5');
  for (const key of ['Home', 'Tab', 'End', 'Tab', 'Tab', 'Tab']) await page.keyboard.press(key);
  await page.keyboard.type('7');
  for (const key of ['ArrowUp', 'ArrowDown', 'Backspace']) await page.keyboard.press(key);
  await page.keyboard.type('è');
  for (const key of ['ArrowLeft', 'ArrowRight', 'Backspace']) await page.keyboard.press(key);
  const expected = fs.readFileSync(path.join(screens, 'narrow_edited.txt'), 'utf8').replace(/\n+$/, '');
  const seen = await waitScreen(page, (shown) => shown === expected);
  if (!seen.ok) return fail('editing', `the screen differs:\n--- expected\n${expected}\n--- shown\n${seen.shown}`);
  await page.keyboard.press('Enter');
  for (const text of ['0.3', '0.5', '0.5']) await answer(page, text);
  if (!(await waitText(page, 'Q/A= 0.6 m/s > u= 0.3 m/s')).ok) return fail('editing', 'the answer is not 150');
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

// A resize while an answer is typed, as in tmux: after a narrowing the
// answer shows whole on the row after the cut prompt, and the keys typed
// next land after it.
async function resize(browser) {
  const page = await open(browser, 80, 25);
  const row = (text) => waitScreen(page, (shown) => shown.split('\n').includes(text));
  if (!(await waitText(page, 'Q[l/s]=?')).ok) return fail('resize', 'no prompt');
  await answer(page, '150');
  if (!(await waitText(page, 'u[m/s]=?')).ok) return fail('resize', 'no second prompt');
  await page.evaluate(() => window.dissabbiatore.term.resize(40, 10));
  await page.keyboard.type('0.3');
  const narrow = await row('0.3');
  if (!narrow.ok) return fail('resize', `the answer is not on a row of its own:\n${narrow.shown}`);
  await page.keyboard.press('Enter');
  for (const text of ['0.5', '0.5']) await answer(page, text);
  if (!(await waitText(page, 'Q/A= 0.6 m/s > u= 0.3 m/s')).ok) return fail('resize', 'the answers are not 150 and 0.3');
  const shown = await screen(page);
  if (!shown.split('\n').every((line) => line.length <= 40)) return fail('resize', `a row is wider than 40:\n${shown}`);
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

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  try {
    const scenarios = {
      worked_example_80x25: () => dialogueScreens(browser, 'worked_example_80x25', 80, 25),
      worked_example_50x16: () => dialogueScreens(browser, 'worked_example_50x16', 50, 16),
      editing: () => editingNarrow(browser),
      keys: () => keys(browser),
      resize: () => resize(browser),
      fitted: () => fitted(browser),
      paste: () => longPaste(browser),
      worked_example_dropped: () => answersFile(browser, golden, 'worked_example', 'drop'),
      worked_example_dropped_at_once: () => answersFile(browser, golden, 'worked_example', 'at once'),
      // The slowest computation: 26 million passes of the length's walk.
      length_walked_to_floor: () => answersFile(browser, here, 'length_walked_to_floor', 'button'),
    };
    for (const [name, run] of Object.entries(scenarios)) {
      if (only && only !== name) continue;
      try {
        await run();
      } catch (error) {
        fail(name, String(error));
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`page tests: ${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
})();
