// Runs the page's module (build-web/dissabbiatore.js) under node, on
// standard streams that are not a terminal: the golden transcripts, the
// unit tests and the slowest computation then run as the native program's.
//   node tests/web/node_host.js build-web/dissabbiatore.js [ARGS...] < ANSWERS
'use strict';
const fs = require('fs');
const path = require('path');

const modulePath = path.resolve(process.argv[2]);
const args = process.argv.slice(3);
let input = fs.openSync('/dev/stdin', 'r');  // a blocking descriptor, whatever node made of 0
// The report and the relazione are written in the module's own file
// system; they are copied out when the program ends.
const written = [];
args.forEach((arg, at) => {
  if (['-r', '--rapporto', '--relazione'].includes(arg) && at + 1 < args.length) written.push(args[at + 1]);
  if (arg.startsWith('--relazione=')) written.push(arg.slice('--relazione='.length));
});

function writeAll(fd, bytes) {
  let done = 0;
  while (done < bytes.length) {
    try {
      done += fs.writeSync(fd, bytes, done, bytes.length - done);
    } catch (error) {
      if (error.code !== 'EAGAIN') return -1;
    }
  }
  return bytes.length;
}

const link = {
  streams: () => ({inputIsTerminal: false, outputIsTerminal: false}),
  columns: () => 80,
  rows: () => 25,
  write: () => {},
  take: () => null,
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(ms, 0))),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  writeFile: (bytes) => writeAll(1, bytes),
  readFile: (max) => {
    const buffer = Buffer.alloc(max);
    try {
      return buffer.subarray(0, fs.readSync(input, buffer, 0, max, null));
    } catch (error) {
      return error.code === 'EOF' ? new Uint8Array(0) : null;
    }
  },
  writeError: (bytes) => writeAll(2, bytes),
  useAsInput: (file) => {
    try {
      input = fs.openSync(file, 'r');
      return '';
    } catch (error) {
      return error.code === 'ENOENT' ? 'No such file or directory' : error.message;
    }
  },
};

// The module takes this object as its own: its file system is there at the end.
const instance = {
  arguments: args,
  link,
  print: (text) => writeAll(1, Buffer.from(text + '\n', 'latin1')),
  printErr: (text) => writeAll(2, Buffer.from(text + '\n', 'latin1')),
  onExit: (status) => {
    for (const file of written)
      if (instance.FS.analyzePath(file).exists) fs.writeFileSync(file, instance.FS.readFile(file));
    process.exitCode = status;
  },
};
require(modulePath)(instance);
