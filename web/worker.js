// The worker's side of the engine (web_front_end.cc, web_main.cc): messages to the page, the
// page's answers, and the runs it asks for. Runs one at a time; the page waits for "done".
var varnokeWorker = {
  stopRequested: false,
  answer: null,  // resolves the question being asked
  output(text) { postMessage({type: 'output', text}); },
  diagnostic(level, lines, help, file, line, column) {
    postMessage({type: 'diagnostic', level, lines, help, file, line, column});
  },
  placement(svg) { postMessage({type: 'placement', svg}); },
  progress(done, total) { postMessage({type: 'progress', done, total}); },
  file(path, pointer, size) {
    const bytes = HEAPU8.slice(pointer, pointer + size);
    postMessage({type: 'file', path, bytes: bytes.buffer}, [bytes.buffer]);
  },
  refused(text) { postMessage({type: 'refused', text}); },
  ask(question) {
    return new Promise(resolve => {
      varnokeWorker.answer = resolve;
      postMessage({type: 'ask', question});
    });
  },
  async files(files) {
    const taken = [];
    for (const file of files) {
      const pointer = Module.ccall('varnoke_web_new_file', 'number', ['string', 'number'],
                                   [file.path, file.blob.size]);
      if (pointer === 0) continue;
      // Read in pieces straight into the engine's memory: no second copy of the whole file.
      const piece = 16 << 20;
      for (let at = 0; at < file.blob.size; at += piece) {
        const bytes = new Uint8Array(await file.blob.slice(at, at + piece).arrayBuffer());
        HEAPU8.set(bytes, pointer + at);
      }
      taken.push(file.path);
    }
    return taken;
  },
  take(message) {
    switch (message.type) {
      case 'answer': {
        const resolve = varnokeWorker.answer;
        varnokeWorker.answer = null;
        if (resolve) resolve(message.value);
        break;
      }
      case 'stop':
        varnokeWorker.stopRequested = true;
        break;
      case 'files':
        // Each file's size is asked about before its bytes are read: a file too large is
        // refused without being read at all.
        varnokeWorker.files(message.files).then(taken => postMessage({type: 'taken', paths: taken}));
        break;
      case 'clear':
        Module.ccall('varnoke_web_clear', null, [], []);
        postMessage({type: 'cleared'});
        break;
      case 'run':
        varnokeWorker.stopRequested = false;
        Promise.resolve(Module.ccall(message.entry, 'number', message.types, message.args,
                                     {async: true}))
            .then(status => postMessage({type: 'done', status}),
                  error => postMessage({type: 'failed', text: String((error && error.message) || error)}));
        break;
    }
  },
};
var Module = {
  onRuntimeInitialized() {
    postMessage({type: 'ready',
                 droppedLines: Module.ccall('varnoke_web_dropped_lines_format', 'string', [], [])});
  },
  // The engine itself gave up (its memory ran out, say): the page must hear of it, or it
  // would wait for the run's end for ever.
  onAbort(what) { postMessage({type: 'failed', text: String(what)}); },
  print(text) { postMessage({type: 'output', text: text + '\n'}); },
  printErr(text) { postMessage({type: 'output', text: text + '\n'}); },
};
onmessage = event => varnokeWorker.take(event.data);
