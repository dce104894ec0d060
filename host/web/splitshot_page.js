// The page around the program: the canvas, the keyboard, the mouse and the sound go to it and
// come from it; runs of a game or of a replay, and their files.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);

  let program = null;  // the module, once loaded
  let run = null;  // the run going on: { done: Promise }
  let wake = null;  // ends the program's sleep early
  let keyCode = 0;  // where a key's code is written for web_key
  let audio = null;

  // What the page shows of the run, for the player and for tests.
  const page = (window.splitshotPage = {
    graphics: false,
    frames: 0,
    loudest: 0,  // the largest sample the speaker has made
    exitCode: null,
    running: false,
    sound: () => (audio ? audio.state : 'off'),
    readFile: (path) => program.FS.readFile(path, { encoding: 'utf8' }),
    playReplay: (bytes) => playReplay(bytes),
  });

  // What the program calls (host/web/backend.cpp).
  const hooks = {
    present(pointer, width, height, graphics) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const pixels = new Uint8ClampedArray(program.HEAPU8.buffer, pointer, width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      page.graphics = graphics;
      page.frames++;
    },
    sleep(ms) {
      return new Promise((resolve) => {
        const timer = setTimeout(done, ms);
        function done() {
          clearTimeout(timer);
          wake = null;
          resolve();
        }
        wake = done;
      });
    },
  };

  const wakeUp = () => wake && wake();

  function say(text) {
    $('status').textContent = text;
  }

  function complain(text) {
    console.warn(text);
    $('messages').textContent += text + '\n';
  }

  // ---- Input ----

  // Keys the browser keeps for itself: reload, full screen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  function onKey(event, down) {
    if (!page.running) return;
    const own = event.ctrlKey || event.metaKey || browserKeys.has(event.code);
    if (!own) event.preventDefault();
    if (down && event.repeat) return;  // the emulated keyboard repeats by itself
    program.stringToUTF8(event.code, keyCode, 32);
    // The character the key types on this layout, when it types one.
    const typed = down && [...event.key].length === 1 ? event.key.codePointAt(0) : 0;
    program._web_key(down ? 1 : 0, typed);
    wakeUp();
  }

  window.addEventListener('keydown', (event) => {
    startAudio();
    onKey(event, true);
  });
  window.addEventListener('keyup', (event) => onKey(event, false));
  window.addEventListener('blur', () => {
    if (!page.running) return;
    program._web_release_keys();
    program._web_mouse(0);
    wakeUp();
  });
  canvas.addEventListener('mousedown', (event) => {
    startAudio();
    if (event.button !== 0 || !page.running) return;
    event.preventDefault();
    program._web_mouse(1);
    wakeUp();
  });
  window.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || !page.running) return;
    program._web_mouse(0);
    wakeUp();
  });
  document.addEventListener('pointerdown', startAudio);

  // ---- Sound: the speaker's samples, made by the program as the audio device asks ----

  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext || !program) return;
    audio = new AudioContext({ latencyHint: 'interactive' });
    const node = audio.createScriptProcessor(1024, 1, 1);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      const at = program._web_audio_render(out.length) >> 2;
      out.set(program.HEAPF32.subarray(at, at + out.length));
      for (const sample of out) page.loudest = Math.max(page.loudest, Math.abs(sample));
    };
    node.connect(audio.destination);
    audio.resume();
    program._web_audio_start(audio.sampleRate);
    $('sound').hidden = true;
  }

  // ---- Runs ----

  // The command-line options the page's address may give.
  function optionsFromAddress() {
    const args = [];
    for (const name of ['seed', 'time', 'volume']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    if (params.has('mute')) args.push('--mute');
    return args;
  }

  async function stopRun() {
    if (!run) return;
    program._web_stop();
    wakeUp();
    await run.done;
  }

  async function start(args, output, label) {
    await stopRun();
    $('actions').hidden = true;
    $('messages').textContent = '';
    page.exitCode = null;
    page.graphics = false;
    page.running = true;
    say(label);
    const done = (async () => {
      let code;
      try {
        code = await program.ccall('web_run', 'number', ['string'], [args.join('\n')], {
          async: true,
        });
      } catch (error) {
        complain(String(error));
        code = 'unknown';
      }
      page.running = false;
      page.exitCode = code;
      run = null;
      say('the program has ended, exit code ' + code);
      offer(output);
    })();
    run = { done };
    await done;
  }

  // A download of the run's file: the recording of a game, the trace of a replay.
  function offer(output) {
    const link = $('download');
    let data;
    try {
      data = program.FS.readFile(output.path);
    } catch {
      data = null;
    }
    link.hidden = !data || data.length === 0;
    if (data) {
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([data], { type: 'application/x-ndjson' }));
      link.download = output.name;
      link.textContent = output.text;
    }
    $('actions').hidden = false;
  }

  function playGame() {
    return start(['--record', '/record.jsonl', ...optionsFromAddress()], {
      path: '/record.jsonl',
      name: 'splitshot-replay.jsonl',
      text: 'download the replay of this game',
    }, 'Playing.');
  }

  async function playReplay(bytes) {
    await stopRun();
    program.FS.writeFile('/replay.jsonl', bytes);
    return start(['--replay', '/replay.jsonl', '--trace', '/trace.jsonl', ...optionsFromAddress()], {
      path: '/trace.jsonl',
      name: 'splitshot-trace.jsonl',
      text: 'download the trace of this play-back',
    }, 'Playing a replay back.');
  }

  $('again').addEventListener('click', () => playGame());

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file && program) playReplay(new Uint8Array(await file.arrayBuffer()));
  });

  // ---- Start ----

  createSplitshot({
    page: hooks,
    print: (text) => console.log(text),
    printErr: (text) => complain(text),
  }).then(async (module) => {
    program = module;
    keyCode = program._web_key_code();
    const replay = params.get('replay');
    if (!replay) return playGame();
    say('Loading the replay…');
    let bytes;
    try {
      const response = await fetch(replay);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      say('The replay ' + replay + ' could not be loaded: ' + error.message);
      return;
    }
    return playReplay(bytes);
  }, (error) => say('The program could not be loaded: ' + error));
})();
