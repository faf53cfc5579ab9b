// Figures for the page, reported and never asserted: its size (plain and
// gzipped), the time from opening it to the first prompt, key-to-echo in
// the page (from the key the widget gives the program to the widget's
// parse of the echo), the slowest computation's time in the page, and the
// page's longest pause meanwhile.
//   node tests/web/page_bench.js build-web/dissabbiatore.html
// (NODE_PATH: the node_modules with puppeteer-core.)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const pageFile = path.resolve(process.argv[2]);
const slowest = path.join(__dirname, 'length_walked_to_floor.in');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(page, test, limit = 120000) {
  const start = Date.now();
  while (Date.now() - start < limit) {
    if (await page.evaluate(test)) return true;
    await sleep(5);
  }
  return false;
}
const promptShown = () => {
  const buffer = window.dissabbiatore && window.dissabbiatore.term.buffer.active;
  if (!buffer) return false;
  for (let y = 0; y < buffer.length; ++y)
    if (buffer.getLine(y).translateToString(true).includes('Q[l/s]=?')) return true;
  return false;
};

(async () => {
  const bytes = fs.readFileSync(pageFile);
  console.log(`page size: ${bytes.length} bytes, ${zlib.gzipSync(bytes, {level: 9}).length} gzipped`);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  try {
    const opening = [];
    for (let i = 0; i < 5; ++i) {
      const page = await browser.newPage();
      const start = Date.now();
      await page.goto(`file://${pageFile}?columns=80&rows=25`);
      await until(page, promptShown);
      opening.push(Date.now() - start);
      await page.close();
    }
    console.log(`opening to the first prompt: median ${median(opening)} ms (${opening.join(' ')})`);

    const page = await browser.newPage();
    await page.goto(`file://${pageFile}?columns=80&rows=25`);
    await until(page, promptShown);
    await page.evaluate(() => {
      const term = window.dissabbiatore.term;
      window.latencies = [];
      let sent = null;
      term.onData(() => { sent = performance.now(); });
      term.onWriteParsed(() => {
        if (sent === null) return;
        window.latencies.push(performance.now() - sent);
        sent = null;
      });
    });
    for (let i = 0; i < 200; ++i) {
      const before = await page.evaluate(() => window.latencies.length);
      await page.keyboard.press(i % 2 === 0 ? 'Digit7' : 'Backspace');
      await page.waitForFunction((n) => window.latencies.length > n, {timeout: 5000, polling: 1}, before).catch(() => {});
    }
    const latencies = await page.evaluate(() => window.latencies);
    console.log(`key to echo in the page: median ${median(latencies).toFixed(2)} ms, ` +
                `p99 ${percentile(latencies, 0.99).toFixed(2)} ms (${latencies.length} keys)`);
    await page.close();

    // The program runs in a worker: while it computes, the page's own 10 ms
    // timer should keep its pace.
    const runs = [], gaps = [];
    for (let i = 0; i < 3; ++i) {
      const run = await browser.newPage();
      await run.goto(`file://${pageFile}?columns=80&rows=25`);
      await until(run, promptShown);
      await run.evaluate(() => {
        window.longestGap = 0;
        let last = performance.now();
        setInterval(() => {
          const now = performance.now();
          window.longestGap = Math.max(window.longestGap, now - last);
          last = now;
        }, 10);
      });
      const input = await run.$('#answers');
      const start = Date.now();
      await input.uploadFile(slowest);
      await until(run, () => window.dissabbiatore.state.status !== null && window.dissabbiatore.state.run > 1);
      runs.push(Date.now() - start);
      gaps.push(Math.round(await run.evaluate(() => window.longestGap)));
      await run.close();
    }
    console.log(`the slowest computation in the page: median ${median(runs)} ms (${runs.join(' ')})`);
    console.log(`the page's longest pause meanwhile (a 10 ms timer's longest gap): median ${median(gaps)} ms ` +
                `(${gaps.join(' ')})`);
  } finally {
    await browser.close();
  }
})();
