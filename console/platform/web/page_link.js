// The page's side of the link (an emscripten JS library): each import of
// page_link.cpp asks Module.link, the object the host gives the module:
//   streams()            {inputIsTerminal, outputIsTerminal}
//   columns(), rows()    the terminal's size
//   write(bytes)         bytes to the terminal (a Uint8Array)
//   take(max)            what the terminal sent, without waiting: a
//                        Uint8Array (empty: nothing yet), null once it ended
//   wait(ms)             a promise: a key, a resize, or ms passed (-1: none)
//   sleep(ms)            a promise: ms passed, keys or not
//   writeFile(bytes)     standard output where it is not the terminal: the
//                        count written, or -1
//   readFile(max)        standard input where it is not the terminal: a
//                        Uint8Array (empty at its end), or null on failure
//   writeError(bytes)    a line for standard error
//   useAsInput(path)     standard input from the answers file `path`: ""
//                        when it is so, otherwise the reason
mergeInto(LibraryManager.library, {
  page_link_streams: function() {
    var streams = Module.link.streams();
    return (streams.inputIsTerminal ? 1 : 0) | (streams.outputIsTerminal ? 2 : 0);
  },
  page_link_columns: function() { return Module.link.columns(); },
  page_link_rows: function() { return Module.link.rows(); },
  page_link_write: function(bytes, count) {
    Module.link.write(HEAPU8.slice(bytes, bytes + count));
  },
  // What the page gave (a Uint8Array, or null for an end or a failure)
  // into the program's memory at `at`: its length, or -1.
  $pageLinkCopyIn: function(given, at) {
    if (given === null) return -1;
    HEAPU8.set(given, at);
    return given.length;
  },
  page_link_take__deps: ['$pageLinkCopyIn'],
  page_link_take: function(bytes, count) { return pageLinkCopyIn(Module.link.take(count), bytes); },
  page_link_write_file: function(bytes, count) {
    return Module.link.writeFile(HEAPU8.slice(bytes, bytes + count));
  },
  page_link_read_file__deps: ['$pageLinkCopyIn'],
  page_link_read_file: function(bytes, count) { return pageLinkCopyIn(Module.link.readFile(count), bytes); },
  // A wait gives the page its turn (Asyncify): the program goes on when the
  // link's promise settles. `waiting` makes that promise; it is called once,
  // as the program leaves, not again as it comes back. Where the program
  // then ends, its end unwinds as emscripten's ExitStatus through this
  // callback: that is no error, and is caught here rather than left as a
  // rejection for the page to see.
  $pageLinkAfter__deps: ['$Asyncify'],
  $pageLinkAfter: function(waiting) {
    Asyncify.handleSleep(function(wakeUp) {
      waiting().then(function() {
        try {
          wakeUp();
        } catch (thrown) {
          if (!(thrown instanceof ExitStatus)) throw thrown;
        }
      });
    });
  },
  page_link_wait__deps: ['$pageLinkAfter'],
  page_link_wait: function(milliseconds) {
    pageLinkAfter(function() { return Module.link.wait(milliseconds); });
  },
  page_link_sleep__deps: ['$pageLinkAfter'],
  page_link_sleep: function(milliseconds) {
    pageLinkAfter(function() { return Module.link.sleep(milliseconds); });
  },
  page_link_write_error: function(bytes, count) {
    Module.link.writeError(HEAPU8.slice(bytes, bytes + count));
  },
  page_link_use_as_input: function(path, reason, size) {
    var text = Module.link.useAsInput(UTF8ToString(path));
    return text === '' ? 0 : stringToUTF8(text, reason, size);
  },
});
