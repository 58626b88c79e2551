// The page's front end: the files the user gives go to the engine's worker, what the engine
// shows comes back as messages (the output pane, the diagnostics, the progress, the questions),
// and every output a run put in place is offered for saving.
'use strict';

const $ = id => document.getElementById(id);
const page = {
  ready: false,
  running: false,
  status: null,          // the last run's result (see web_main.cc)
  outputs: new Map(),    // the outputs of the last run: their path (from the top) -> bytes
  refusals: [],          // the files the page did not take, and why
  files: [],             // the paths the engine holds, from the top folder of the files
  maps: [],              // the placement map of each RunInject of the last run (SVG)
  asked: 0,              // the questions the engine asked since the page opened
  broken: false,         // the engine stopped working: no more runs until the page is reloaded
};
window.varnokePage = page;

// The worker runs the engine: started from its script's text, so that a page opened from a
// folder may start it too.
const worker = new Worker(URL.createObjectURL(
    new Blob(['(' + varnokeWorkerMain.toString() + ')()'], {type: 'text/javascript'})));
let whenTaken = null;
let whenDone = null;

worker.onmessage = event => {
  const m = event.data;
  switch (m.type) {
    case 'ready': droppedFormat = m.droppedLines; page.ready = true; setRunning(false); break;
    case 'output': write(m.text, ''); break;
    case 'diagnostic': diagnostic(m); break;
    case 'progress': $('progress').max = m.total || 1; $('progress').value = m.done; break;
    case 'file': output(m.path, new Uint8Array(m.bytes)); break;
    case 'placement': showMap(m.svg); break;
    case 'refused': page.refusals.push(m.text); write(m.text + '\n', 'error'); break;
    case 'taken': if (whenTaken) whenTaken(m.paths); break;
    case 'ask': ask(m.question); break;
    case 'done': if (whenDone) whenDone(m.status); break;
    case 'failed': engineFailed(m.text); break;
  }
};
worker.onerror = event => { event.preventDefault(); engineFailed(event.message); };

// The engine stopped working (an abort in the WebAssembly, or the worker's script failed): the
// run ends there, the outputs it finished stay offered, and the page takes no more runs.
const kEngineFailed = -1;
function engineFailed(reason) {
  if (page.broken) return;
  page.broken = true;
  write(`The page's engine stopped (${reason || 'no reason given'}): reload the page to go on.\n`,
        'error');
  if (whenDone) whenDone(kEngineFailed);
  else setRunning(false);
}

// The pane: the system's lines, help for people in another colour. As the windows' pane, it is
// drawn at most every 50 ms while a batch writes, and holds at most 100000 lines: past that
// the oldest go (down to a tenth below), and a line at its top says how many.
const paneLimit = 100000;
const paneRefresh = 50;
let droppedFormat = '';  // from the engine's catalogue, when the worker is ready
let pending = [];        // [kind, text] not yet shown
let paneLines = [];      // the spans shown, each with its count of line feeds
let paneLineCount = 0;
let droppedLines = 0;
let paneTimer = null;

function linesIn(text) {
  let count = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) count++;
  return count;
}

function write(text, kind) {
  if (!text) return;
  const last = pending[pending.length - 1];
  if (last && last[0] === kind) last[1] += text; else pending.push([kind, text]);
  if (!paneTimer) paneTimer = setTimeout(showPending, paneRefresh);
}

function showPending() {
  paneTimer = null;
  const pane = $('pane');
  for (const [kind, text] of pending) {
    const span = document.createElement('span');
    if (kind) span.className = kind;
    span.textContent = text;
    pane.appendChild(span);
    const lines = linesIn(text);
    paneLines.push({span, lines});
    paneLineCount += lines;
  }
  pending = [];
  if (paneLineCount > paneLimit) {
    const keep = paneLimit - paneLimit / 10;
    while (paneLineCount > keep && paneLines.length) {
      const first = paneLines[0];
      const over = paneLineCount - keep;
      if (first.lines <= over) {
        first.span.remove();
        paneLines.shift();
        paneLineCount -= first.lines;
        droppedLines += first.lines;
      } else {
        // Its first lines only.
        let text = first.span.textContent;
        for (let n = 0; n < over; n++) text = text.slice(text.indexOf('\n') + 1);
        first.span.textContent = text;
        first.lines -= over;
        paneLineCount -= over;
        droppedLines += over;
      }
    }
    let marker = $('pane-dropped');
    if (!marker) {
      marker = document.createElement('span');
      marker.id = 'pane-dropped';
      marker.className = 'help';
    }
    pane.prepend(marker);
    marker.textContent = droppedFormat.replace('%llu', String(droppedLines)) + '\n';
  }
  pane.scrollTop = pane.scrollHeight;
}

// The pane's text with what is on its way (for the tests, and for the end of a run).
function paneText() {
  showPending();
  return $('pane').textContent;
}
page.paneText = paneText;
page.paneLineCount = () => paneLineCount;

function clearPane() {
  pending = [];
  paneLines = [];
  paneLineCount = 0;
  droppedLines = 0;
  $('pane').textContent = '';
}

function diagnostic(m) {
  write(m.lines, m.level === 0 ? 'error' : '');
  write(m.help, 'help');
  const item = document.createElement('li');
  const place = m.file ? `${m.file}:${m.line}:${m.column}: ` : '';
  item.textContent = (m.level === 0 ? 'error: ' : m.level === 1 ? 'warning: ' : 'note: ') +
                     place + (m.help || m.lines).trim();
  $('diagnostics').appendChild(item);
  if (m.level === 0) $('diagnostics-box').open = true;
}

// An output's name as the user sees it and the zip holds it: from the folder of the files.
function shownName(path) {
  return path.replace(/^\/files\//, '').replace(/^\/out\//, '').replace(/^\//, '');
}

function output(path, bytes) {
  const name = shownName(path);
  page.outputs.set(name, bytes);
  showOutputs();
}

// The placement map of each RunInject, as the windows show it.
function showMap(svg) {
  page.maps.push(svg);
  const figure = document.createElement('figure');
  const caption = document.createElement('figcaption');
  caption.textContent = `The placement of RunInject ${page.maps.length}`;
  const picture = document.createElement('img');
  picture.alt = caption.textContent;
  picture.src = URL.createObjectURL(new Blob([svg], {type: 'image/svg+xml'}));
  figure.append(caption, picture);
  $('map').appendChild(figure);
}

function save(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name.split('/').pop();
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function showOutputs() {
  const list = $('outputs');
  list.textContent = '';
  for (const [name, bytes] of page.outputs) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.textContent = 'Save';
    button.dataset.name = name;
    button.onclick = () => save(name, new Blob([bytes]));
    item.append(button, ` ${name} (${bytes.length} bytes)`);
    list.appendChild(item);
  }
  $('no-outputs').hidden = page.outputs.size !== 0;
  $('save-all').hidden = page.outputs.size < 2;
}

$('save-all').onclick = () => save('varnoke-outputs.zip', new Blob([zipOf(page.outputs)]));

// The questions of a batch script: a key, a file or folder among the files given, OK/Cancel.
let answering = null;
function answer(value) {
  const send = answering;
  answering = null;
  $('key').disabled = true;
  if ($('ask').open) $('ask').close();
  if (send) worker.postMessage({type: 'answer', value});
}

function ask(q) {
  answering = q;
  page.asked++;
  if (q.kind === 'key') {
    $('key').disabled = false;
    $('key').focus();
    return;
  }
  $('ask-title').textContent = q.kind === 'okcancel' ? `${q.caption}: ${q.text}` : q.title;
  $('ask-pick').hidden = q.kind === 'okcancel';
  const choice = $('ask-choice');
  choice.textContent = '';
  if (q.kind !== 'okcancel') {
    for (const path of q.kind === 'folder' ? q.listing.folders : q.listing.files) {
      const option = document.createElement('option');
      option.value = path;
      option.textContent = path;
      choice.appendChild(option);
    }
    $('ask-name').value = '';
  }
  $('ask').showModal();
}

$('key').onclick = () => answer(true);
// Pause waits for a key: any key of the keyboard does too, as in the windows' pane.
document.addEventListener('keydown', event => {
  if (!answering || answering.kind !== 'key' || event.repeat) return;
  event.preventDefault();
  answer(true);
});
$('ask').addEventListener('close', () => {
  if (!answering) return;
  const ok = $('ask').returnValue === 'ok';
  if (answering.kind === 'okcancel') return answer(ok);
  if (!ok) return answer(null);
  const typed = $('ask-name').value.trim();
  if (typed) return answer(typed.startsWith('/') ? typed : answering.folder + '/' + typed);
  answer($('ask-choice').value || null);
});

$('stop').onclick = () => {
  worker.postMessage({type: 'stop'});
  if (answering) answer(answering.kind === 'okcancel' ? false : null);
};

function setRunning(running) {
  page.running = running;
  for (const id of ['apply', 'run', 'make', 'forget', 'mod-folder', 'mod-files']) {
    $(id).disabled = running || !page.ready || page.broken;
  }
  $('stop').disabled = !running;
  $('state').textContent = page.broken ? 'Stopped: reload the page'
                           : !page.ready ? 'Starting…'
                           : running ? 'Running…' : 'Ready';
}

// Gives files to the engine: [{path, blob}] with paths from the top folder. The paths taken.
function give(files) {
  return new Promise(resolve => {
    whenTaken = paths => {
      whenTaken = null;
      for (const path of paths) if (!page.files.includes(path)) page.files.push(path);
      resolve(paths);
    };
    worker.postMessage({type: 'files', files});
  });
}

async function run(entry, types, args) {
  page.outputs = new Map();
  page.maps = [];
  $('map').textContent = '';
  showOutputs();
  clearPane();
  $('diagnostics').textContent = '';
  $('progress').value = 0;
  setRunning(true);
  const status = await new Promise(resolve => {
    whenDone = resolve;
    worker.postMessage({type: 'run', entry, types, args});
  });
  whenDone = null;
  showPending();
  page.status = status;
  setRunning(false);
  if (!page.broken) $('state').textContent = status === 0 || status === 3 ? 'Done' : 'Stopped early';
  return status;
}
// For the tests: a run of an entry the engine may not have.
page.runEntry = run;

async function giveOne(input, folder) {
  const file = $(input).files[0];
  if (!file) return null;
  const path = `${folder}/${file.name}`;
  const taken = await give([{path, blob: file}]);
  return taken.length ? '/files/' + path : null;
}

$('apply').onclick = async () => {
  page.refusals = [];
  const patch = await giveOne('apply-patch', 'apply/patch');
  const original = await giveOne('apply-original', 'apply/original');
  if (!patch || !original) return;
  await run('varnoke_web_apply_patch', ['string', 'string'], [patch, original]);
};

$('make').onclick = async () => {
  page.refusals = [];
  const original = await giveOne('make-original', 'make/original');
  const modified = await giveOne('make-modified', 'make/modified');
  if (!original || !modified) return;
  await run('varnoke_web_make_patch', ['string', 'string', 'string'],
            [original, modified, $('make-format').value]);
};

$('run').onclick = async () => {
  const batch = $('batch').value;
  if (!batch) return;
  await run('varnoke_web_run_batch', ['string', 'number'],
            ['/files/' + batch, $('strict').checked ? 1 : 0]);
};

$('forget').onclick = () => {
  worker.postMessage({type: 'clear'});
  page.files = [];
  showBatches();
};

// The batch scripts a mod may start with: its text files, the shallowest first.
function showBatches() {
  const select = $('batch');
  const chosen = select.value;
  select.textContent = '';
  const scripts = page.files.filter(p => /\.txt$/i.test(p) && !/^(apply|make)\//.test(p))
                      .sort((a, b) => a.split('/').length - b.split('/').length || a.localeCompare(b));
  for (const path of scripts) {
    const option = document.createElement('option');
    option.value = path;
    option.textContent = path;
    select.appendChild(option);
  }
  if (scripts.includes(chosen)) select.value = chosen;
}

function into(name) {
  const folder = $('mod-into').value.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  return folder ? `${folder}/${name}` : name;
}

// A mod's files: a zip is opened into its folders, anything else is taken as it is.
async function giveMod(entries) {
  page.refusals = [];
  const files = [];
  for (const {path, blob} of entries) {
    if (/\.zip$/i.test(path)) {
      try {
        for (const inner of await unzip(blob)) files.push({path: into(inner.path), blob: inner.blob});
      } catch (error) {
        write(`${path}: ${error.message}\n`, 'error');
      }
    } else {
      files.push({path: into(path), blob});
    }
  }
  await give(files);
  showBatches();
}

$('mod-folder').onchange = () =>
  giveMod([...$('mod-folder').files].map(f => ({path: f.webkitRelativePath || f.name, blob: f})));
$('mod-files').onchange = () =>
  giveMod([...$('mod-files').files].map(f => ({path: f.name, blob: f})));

// Dropped folders are walked with their subfolders.
async function entriesOf(entry, prefix, out) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    out.push({path: prefix + entry.name, blob: file});
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) break;
      for (const inner of batch) await entriesOf(inner, prefix + entry.name + '/', out);
    }
  }
}

const drop = $('drop');
drop.ondragover = event => { event.preventDefault(); drop.classList.add('over'); };
drop.ondragleave = () => drop.classList.remove('over');
drop.ondrop = async event => {
  event.preventDefault();
  drop.classList.remove('over');
  if (page.running || !page.ready) return;
  const entries = [];
  for (const item of [...event.dataTransfer.items]) {
    const entry = item.webkitGetAsEntry && item.webkitGetAsEntry();
    if (entry) await entriesOf(entry, '', entries);
  }
  await giveMod(entries);
};

// Zip files: read (stored or deflated entries), and written (stored entries).
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function zipOf(files) {
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, bytes] of files) {
    const nameBytes = encoder.encode(name);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 10, true);
    local.setUint16(6, 0x0800, true);  // names in UTF-8
    local.setUint16(12, 0x21, true);   // 1980-01-01
    local.setUint32(14, crc, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, nameBytes.length, true);
    parts.push(local.buffer, nameBytes, bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 10, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint16(14, 0x21, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, bytes.length, true);
    entry.setUint32(24, bytes.length, true);
    entry.setUint16(28, nameBytes.length, true);
    entry.setUint32(42, offset, true);
    central.push(entry.buffer, nameBytes);
    offset += 30 + nameBytes.length + bytes.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, files.size, true);
  end.setUint16(10, files.size, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end.buffer]);
}

async function unzip(blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const view = new DataView(bytes.buffer);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
    if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
  }
  if (end < 0) throw new Error('not a zip file');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const decoder = new TextDecoder();
  const files = [];
  for (let n = 0; n < count; n++) {
    if (view.getUint32(at, true) !== 0x02014b50) throw new Error('a damaged zip file');
    const method = view.getUint16(at + 10, true);
    const packed = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extra + comment;
    if (name.endsWith('/')) continue;
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const data = bytes.subarray(start, start + packed);
    let file;
    if (method === 0) {
      file = new Blob([data]);
    } else if (method === 8) {
      file = await new Response(new Blob([data]).stream().pipeThrough(
          new DecompressionStream('deflate-raw'))).blob();
    } else {
      throw new Error(`${name} is packed in a way this page can't read`);
    }
    files.push({path: name, blob: file});
  }
  return files;
}
