// The page around the program: the canvas, the keyboard, the mouse, the touch controls and the
// sound go to it and come from it; runs of a game or of a replay, and their files; the status
// line, which says what the program waits for.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);
  const stored = (() => {
    try {
      return window.localStorage;
    } catch {
      return null;  // storage turned off: the settings last for the visit
    }
  })();

  let program = null;  // the module, once loaded
  let run = null;  // the run going on: { kind: 'game' | 'replay', name, done, ... }
  let last = null;  // the run that ended last, for the status line
  let wake = null;  // ends the program's sleep early
  let keyCode = 0;  // where a key's code is written for web_key
  let picture = null;  // the latest retrace's picture, drawn at the next display refresh
  let pictureNew = false;

  // What the page shows of the run, for the player and for tests.
  const page = (window.splitshotPage = {
    graphics: false,
    frames: 0,  // pictures the machine presented (one a retrace)
    drawn: 0,  // pictures drawn on the canvas (at most one a display refresh)
    loudest: 0,  // the largest sample the speaker has made
    exitCode: null,
    running: false,
    paused: false,
    sound: () => (audio.context ? audio.context.state : audio.state),
    readFile: (path) => program.FS.readFile(path, { encoding: 'utf8' }),
  });

  // ---- The status line and the hint: what the program waits for ----

  const touchHint = () => document.body.classList.contains('touch');
  const hints = {
    game: () =>
      touchHint()
        ? '◀ ▶ move, Fire fires, Esc quits.'
        : '← → move, Space or the mouse button fires, + − speed, Esc quits. ' +
          'Drop a replay file here to watch it.',
    level: () => (touchHint() ? 'Enter ends the game.' : 'Any key ends the game.'),
    gameover: () => 'Enter ends the game.',
    replay: () => 'Esc stops the play-back.',
    paused: () => 'The game goes on when the page is in front and has the focus again.',
    ended: () => (touchHint() ? '' : 'Drop a replay file here to watch it.'),
  };

  function show() {
    let status;
    let hint;
    if (run && page.paused) {
      status = 'Paused.';
      hint = hints.paused();
    } else if (run && run.kind === 'replay') {
      status = `Playing back ${run.name}.`;
      hint = hints.replay();
    } else if (run && run.waiting === 'level') {
      status = touchHint() ? 'Level complete: press Enter.' : 'Level complete: press a key.';
      hint = hints.level();
    } else if (run && run.waiting === 'gameover') {
      status = 'Game over: Enter leaves.';
      hint = hints.gameover();
    } else if (run) {
      status = 'Playing.';
      hint = hints.game();
    } else if (last) {
      status = endStatus(last);
      hint = hints.ended();
    } else {
      return;  // loading, or a failure that has its own words
    }
    say(status);
    $('hint').textContent = hint;
  }

  function endStatus(ended) {
    const code = `(exit code ${ended.exitCode})`;
    if (ended.kind === 'replay') {
      if (ended.stopped) return `The play-back was stopped ${code}.`;
      if (ended.exitCode === 0) return `The play-back has ended ${code}.`;
      if (ended.exitCode === 3) return `The play-back differs from the replay ${code}.`;
      if (ended.exitCode === 2) return `The replay could not be played ${code}.`;
    } else if (ended.exitCode === 0) {
      return `The game has ended ${code}.`;
    }
    return `The program stopped with an error ${code}.`;
  }

  function say(text) {
    $('status').textContent = text;
  }

  // A message of the page or of the program's standard error, under the status line.
  function complain(text) {
    console.warn(text);
    const messages = $('messages');
    messages.textContent += (messages.textContent ? '\n' : '') + text;
    messages.hidden = false;
  }

  function clearMessages() {
    for (const id of ['messages', 'console']) {
      $(id).textContent = '';
      $(id).hidden = true;
    }
  }

  // The code page 437 characters above 7Fh, for the program's console lines.
  const cp437 =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌' +
    '█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const fromCp437 = (bytes) =>
    Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : cp437[b - 0x80])).join('');

  // ---- What the program calls (host/web/backend.cpp) ----

  const hooks = {
    present(pointer, width, height, graphics) {
      page.graphics = graphics;
      if (!picture || picture.width !== width || picture.height !== height) {
        picture = new ImageData(width, height);
      }
      picture.data.set(program.HEAPU8.subarray(pointer, pointer + width * height * 4));
      pictureNew = true;
      page.frames++;
    },
    consoleLine(bytes) {
      if (!run) return;
      run.console.push(fromCp437(bytes));
      // The text screen shows its lines; those written in graphics mode are seen only here.
      if (page.graphics) showConsole(run.console);
    },
    ending(how) {
      if (!run || run.kind !== 'game') return;  // a play-back goes on at once
      run.waiting = how;
      show();
    },
    sleep(ms) {
      pumpAudio();
      return new Promise((resolve) => {
        const sleep = { ms, timer: 0 };
        sleep.done = () => {
          clearTimeout(sleep.timer);
          if (pendingSleep === sleep) pendingSleep = null;
          wake = null;
          resolve();
        };
        wake = sleep.done;
        pendingSleep = sleep;
        timerStart.port2.postMessage(null);
      });
    },
  };

  // The program sleeps again as soon as it wakes, each time from the timer that woke it; the
  // browser would hold such nested timers to 4 ms at least and wake the program late. A
  // message starts each timer afresh, from a task of its own.
  const timerStart = new MessageChannel();
  let pendingSleep = null;
  timerStart.port1.onmessage = () => {
    const sleep = pendingSleep;
    pendingSleep = null;
    if (sleep) sleep.timer = setTimeout(sleep.done, sleep.ms);
  };

  const wakeUp = () => wake && wake();

  function showConsole(lines) {
    $('console').textContent = lines.join('\n');
    $('console').hidden = lines.length === 0;
  }

  // ---- The picture: the latest retrace's, at the display's own pace ----

  function drawPicture() {
    requestAnimationFrame(drawPicture);
    pumpAudio();
    if (!pictureNew) return;
    pictureNew = false;
    if (canvas.width !== picture.width || canvas.height !== picture.height) {
      canvas.width = picture.width;
      canvas.height = picture.height;
      fit();
    }
    context.putImageData(picture, 0, 0);
    page.drawn++;
  }
  requestAnimationFrame(drawPicture);

  // The largest 4:3 picture the stage holds; with whole pixels, the largest whole multiples of
  // the picture's size on each axis (as near 4:3 as whole numbers come), in device pixels.
  let wholePixels = stored?.getItem('splitshot.integer') === '1';

  function fit() {
    const area = $('stage').getBoundingClientRect();
    if (area.width <= 0 || area.height <= 0) return;
    const ratio = window.devicePixelRatio || 1;
    const source = { w: canvas.width, h: canvas.height };
    let width = Math.min(area.width, (area.height * 4) / 3);
    let height = (width * 3) / 4;
    if (wholePixels) {
      const across = Math.floor(area.width * ratio);
      const down = Math.floor(area.height * ratio);
      const tall = (x) => Math.max(1, Math.round((x * 3 * source.w) / (4 * source.h)));
      let best = 0;
      for (let x = 1; x * source.w <= across; ++x) if (tall(x) * source.h <= down) best = x;
      if (best > 0) {
        width = (best * source.w) / ratio;
        height = (tall(best) * source.h) / ratio;
      }
    }
    // Centred on whole device pixels.
    const at = (room) => Math.round((room * ratio) / 2) / ratio;
    canvas.style.left = `${at(area.width - width)}px`;
    canvas.style.top = `${at(area.height - height)}px`;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.classList.toggle('smooth', width * ratio < source.w || height * ratio < source.h);
  }
  new ResizeObserver(fit).observe($('stage'));

  // ---- Settings, remembered: whole pixels, sound on or off, volume ----

  function pressed(button, on) {
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  pressed($('integer'), wholePixels);
  $('integer').addEventListener('click', () => {
    wholePixels = !wholePixels;
    stored?.setItem('splitshot.integer', wholePixels ? '1' : '0');
    pressed($('integer'), wholePixels);
    fit();
  });

  if (!document.fullscreenEnabled) $('fullscreen').hidden = true;
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener('fullscreenchange', () => {
    $('fullscreen').textContent = document.fullscreenElement ? 'leave full screen' : 'full screen';
  });

  // The address may say volume=0..100 or mute for this visit; else what the visitor chose.
  const volume = {
    level: Number(params.get('volume') ?? stored?.getItem('splitshot.volume') ?? 50),
    muted: params.has('mute') || stored?.getItem('splitshot.muted') === '1',
  };
  if (!(volume.level >= 0 && volume.level <= 100)) volume.level = 50;
  $('volume').value = String(volume.level);

  function applyVolume() {
    pressed($('mute'), volume.muted);
    $('mute').textContent = volume.muted ? 'sound off' : 'mute';
    // The program makes the sound at its default volume, 50; its loudness goes with the square
    // of the volume (host/speaker_synth.h).
    const gain = volume.muted ? 0 : (volume.level / 50) ** 2;
    if (audio.gain) audio.gain.gain.value = gain;
  }
  $('mute').addEventListener('click', () => {
    volume.muted = !volume.muted;
    stored?.setItem('splitshot.muted', volume.muted ? '1' : '0');
    applyVolume();
  });
  $('volume').addEventListener('input', () => {
    volume.level = Number($('volume').value);
    stored?.setItem('splitshot.volume', String(volume.level));
    if (volume.muted && volume.level > 0) {
      volume.muted = false;
      stored?.setItem('splitshot.muted', '0');
    }
    applyVolume();
  });

  // ---- Sound: the speaker's samples, made by the program, played by an audio worklet ----

  const audio = { state: 'off', context: null, gain: null, port: null, started: false };
  applyVolume();

  // The audio is made ready while the page loads: making it costs the page's thread tens of
  // milliseconds, which during a game would hold the machine up. Browsers start it only after a
  // click or a key (resume(), which is quick); whatever fails leaves the game as it was.
  async function prepareAudio() {
    try {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext || !window.AudioWorkletNode) throw new Error('this browser has no Web Audio');
      const context = new AudioContext({ latencyHint: 'interactive' });
      audio.context = context;
      context.addEventListener('statechange', audioStarted);
      await context.audioWorklet.addModule('splitshot_speaker.js');
      const node = new AudioWorkletNode(context, 'splitshot-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
      });
      audio.gain = context.createGain();
      node.connect(audio.gain).connect(context.destination);
      audio.port = node.port;
      audio.state = 'ready';
      applyVolume();
      audioStarted();
    } catch (error) {
      audio.state = 'unavailable';
      audio.context?.close().catch(() => {});
      audio.context = null;
      audio.port = null;
      $('sound').textContent = `Sound is unavailable: ${error.message || error}.`;
      $('sound').hidden = false;
    }
  }

  // The speaker's samples are made from the moment the sound first runs.
  function audioStarted() {
    if (audio.started || !audio.port || audio.context.state !== 'running') return;
    audio.started = true;
    program._web_audio_start(audio.context.sampleRate);
    $('sound').hidden = true;
  }

  function wantAudio() {
    if (audio.context?.state === 'suspended' && !page.paused) audio.context.resume().catch(() => {});
  }

  // Hands the samples that have fallen due to the audio thread.
  function pumpAudio() {
    if (!audio.started || page.paused) return;
    const count = program._web_audio_render();
    if (count === 0) return;
    const at = program._web_audio_samples() >> 2;
    const samples = program.HEAPF32.slice(at, at + count);
    for (const sample of samples) page.loudest = Math.max(page.loudest, Math.abs(sample));
    audio.port.postMessage(samples, [samples.buffer]);
  }

  // ---- Pause: a hidden or unfocused page holds the machine, its time of day too ----

  let away = !document.hasFocus();

  function releaseInput() {
    if (!program) return;
    program._web_release_keys();
    program._web_mouse(0);
    for (const button of document.querySelectorAll('.pad button.down')) {
      button.classList.remove('down');
    }
  }

  function updatePause() {
    const paused = document.visibilityState === 'hidden' || away;
    if (paused === page.paused || !program) return;
    page.paused = paused;
    if (paused) releaseInput();
    program._web_pause(paused ? 1 : 0);
    if (audio.started) paused ? audio.context.suspend() : audio.context.resume();
    wakeUp();
    show();
  }

  document.addEventListener('visibilitychange', updatePause);
  window.addEventListener('blur', () => {
    away = true;
    updatePause();
  });
  window.addEventListener('focus', () => {
    away = false;
    updatePause();
  });

  // ---- Input ----

  // Keys the browser keeps for itself: reload, full screen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  // A key by its position; `typed`, on a key going down, the character it types on this
  // layout when it types one.
  function sendKey(code, down, typed) {
    program.stringToUTF8(code, keyCode, 32);
    program._web_key(down ? 1 : 0, typed ? typed.codePointAt(0) : 0);
    wakeUp();
  }

  // Input came: the page has the focus, whatever the browser said before.
  function noticeFocus() {
    if (away) {
      away = false;
      updatePause();
    }
  }

  function onKey(event, down) {
    if (!run || page.paused) return;
    if (down && event.target instanceof HTMLInputElement) return;  // the page's own controls
    if (run.kind === 'replay') {
      // A play-back is watched, not played: Esc ends it, other keys are the browser's.
      if (down && event.code === 'Escape') {
        event.preventDefault();
        stopReplay();
      }
      return;
    }
    // The game gets every key; the browser keeps its own too (a key going up always reaches the
    // game, so that none stays held).
    if (!(event.ctrlKey || event.metaKey || browserKeys.has(event.code))) event.preventDefault();
    if (down && event.repeat) return;  // the emulated keyboard repeats by itself
    sendKey(event.code, down, down && [...event.key].length === 1 ? event.key : '');
  }

  window.addEventListener('keydown', (event) => {
    noticeFocus();
    onKey(event, true);
    wantAudio();
  });
  window.addEventListener('keyup', (event) => onKey(event, false));
  canvas.addEventListener('mousedown', (event) => {
    noticeFocus();
    if (event.button === 0 && run?.kind === 'game' && !page.paused) {
      event.preventDefault();
      program._web_mouse(1);
      wakeUp();
    }
    wantAudio();
  });
  window.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || run?.kind !== 'game') return;
    program._web_mouse(0);
    wakeUp();
  });
  document.addEventListener('pointerdown', () => {
    noticeFocus();
    wantAudio();
  });
  // A touch allows sound only when the finger comes up.
  document.addEventListener('pointerup', wantAudio);

  // Touch controls: each button holds its key for as long as a finger is on it.
  function showTouchControls() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    if (!audio.started && audio.state !== 'unavailable') {
      $('sound').textContent = 'Tap the page to turn on the sound.';
    }
    show();
  }
  if (window.matchMedia('(pointer: coarse)').matches) showTouchControls();
  window.addEventListener('touchstart', showTouchControls, { passive: true, capture: true });

  for (const button of document.querySelectorAll('.pad button')) {
    const code = button.dataset.key;
    const release = () => {
      if (!button.classList.contains('down')) return;
      button.classList.remove('down');
      if (run?.kind === 'game') sendKey(code, false, '');
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      noticeFocus();
      wantAudio();
      if (run?.kind === 'replay' && code === 'Escape') return stopReplay();
      if (run?.kind !== 'game' || page.paused) return;
      button.classList.add('down');
      sendKey(code, true, '');
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- Runs ----

  function clearPicture() {
    picture = null;
    pictureNew = false;
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  async function stopRun() {
    if (!run) return;
    program._web_stop();
    wakeUp();
    await run.done;
  }

  async function start(kind, name, args, output) {
    await stopRun();
    for (const id of ['download', 'again', 'stop']) $(id).hidden = true;
    $('stop').hidden = kind !== 'replay';
    clearMessages();
    clearPicture();
    page.exitCode = null;
    page.graphics = false;
    page.running = true;
    last = null;
    const current = (run = { kind, name, waiting: null, console: [], stopped: false });
    show();
    current.done = (async () => {
      let code;
      try {
        code = await program.ccall('web_run', 'number', ['string'], [args.join('\n')], {
          async: true,
        });
      } catch (error) {
        complain(`The program failed: ${error.message || error}`);
        code = 'unknown';
      }
      page.running = false;
      page.exitCode = code;
      run = null;
      last = { kind, exitCode: code, stopped: current.stopped };
      if (code !== 0 && current.console.length) showConsole(current.console);
      $('stop').hidden = true;
      show();
      await offer(output);
    })();
    await current.done;
  }

  function stopReplay() {
    if (run?.kind !== 'replay') return;
    run.stopped = true;
    stopRun();
  }
  $('stop').addEventListener('click', stopReplay);

  // 2026-12-24-093005: the local date and time, for file names.
  function stamp(date) {
    const two = (n) => String(n).padStart(2, '0');
    return (
      `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
      `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`
    );
  }

  async function gzip(data) {
    const stream = new Blob([data]).stream().pipeThrough(new CompressionStream('gzip'));
    return new Blob([await new Response(stream).arrayBuffer()], { type: 'application/gzip' });
  }

  async function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A download of the run's file, gzip-compressed: the recording of a game, the trace of a
  // replay.
  async function offer(output) {
    const link = $('download');
    let data = null;
    try {
      data = program.FS.readFile(output.path);
    } catch {
      // the run ended before it wrote its file (a bad replay)
    }
    $('again').hidden = false;
    if (!data || data.length === 0) return;
    let blob = new Blob([data], { type: 'application/x-ndjson' });
    let name = `${output.name}.jsonl`;
    if (window.CompressionStream) {
      blob = await gzip(data);
      name += '.gz';
    }
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = output.text;
    link.hidden = false;
  }

  function playGame() {
    return start('game', 'a game', ['--record', '/record.jsonl', ...optionsFromAddress()], {
      path: '/record.jsonl',
      name: `splitshot-${stamp(new Date())}`,
      text: 'download the replay of this game',
    });
  }

  // The command-line options the page's address may give.
  function optionsFromAddress() {
    const args = [];
    for (const name of ['seed', 'time']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    return args;
  }

  // A replay file from the visitor (dropped, picked) or from the address. It is written under
  // its own name, so that what the program says about it names it.
  async function playReplay(bytes, fileName) {
    if (run?.kind === 'game') {
      const question = `Stop this game to watch ${fileName}? The recording of this game is lost.`;
      if (!window.confirm(question)) return;
    }
    const name = fileName.replace(/[/\\\0]/g, '_').replace(/^\.+/, '') || 'replay.jsonl';
    await stopRun();
    if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
      try {
        bytes = await gunzip(bytes);
      } catch (error) {
        clearMessages();
        clearPicture();
        last = null;
        say(`${name} is not a replay file: its gzip data is damaged.`);
        $('again').hidden = false;
        return;
      }
    }
    for (const old of program.FS.readdir('/replays')) {
      if (old !== '.' && old !== '..') program.FS.unlink('/replays/' + old);
    }
    program.FS.writeFile('/replays/' + name, bytes);
    const base = name.replace(/(\.jsonl)?(\.gz)?$/, '');
    return start('replay', name, ['--replay', name, '--trace', '/trace.jsonl', ...optionsFromAddress()], {
      path: '/trace.jsonl',
      name: `${base}-trace`,
      text: 'download the trace of this play-back',
    });
  }

  $('again').addEventListener('click', () => playGame());
  // A button or the volume slider keeps no focus: the keys are the game's.
  $('tools').addEventListener('click', (event) => event.target.closest('button')?.blur());
  $('volume').addEventListener('change', () => $('volume').blur());

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file && program) playReplay(new Uint8Array(await file.arrayBuffer()), file.name);
  });
  $('file').addEventListener('change', async () => {
    const file = $('file').files[0];
    $('file').value = '';
    if (file && program) playReplay(new Uint8Array(await file.arrayBuffer()), file.name);
  });

  // ---- Start ----

  function failed(text) {
    say(text);
    $('hint').textContent = '';
    $('sound').hidden = true;
  }

  // What stopped the program from loading, in words.
  async function loadFailure(error) {
    if (location.protocol === 'file:') {
      return 'The game cannot be loaded from a file: serve its folder with a web server.';
    }
    try {
      const response = await fetch('splitshot.wasm', { method: 'HEAD', cache: 'no-store' });
      if (!response.ok) {
        return `The game's file splitshot.wasm is missing from this site (${response.status}).`;
      }
    } catch {
      return 'The game could not be loaded: the site cannot be reached.';
    }
    return `The game could not be loaded: ${error.message || error}`;
  }

  async function load() {
    if (typeof WebAssembly !== 'object') {
      failed('This browser cannot run WebAssembly, which the game needs.');
      return;
    }
    if (typeof createSplitshot !== 'function') {
      failed("The game's file splitshot.js is missing from this site.");
      return;
    }
    const loading = [];
    try {
      program = await createSplitshot({
        page: hooks,
        print: (text) => console.log(text),
        printErr: (text) => (program ? complain(text) : loading.push(text)),
      });
    } catch (error) {
      for (const line of loading) console.warn(line);
      failed(await loadFailure(error));
      return;
    }
    keyCode = program._web_key_code();
    prepareAudio();
    program.FS.mkdir('/replays');
    program.FS.chdir('/replays');
    updatePause();
    const replay = params.get('replay');
    if (!replay) return playGame();
    say('Loading the replay…');
    const name = decodeURIComponent(replay.split('/').pop() || replay);
    let bytes;
    try {
      const response = await fetch(replay);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      say(`The replay ${replay} could not be loaded: ${error.message}.`);
      $('hint').textContent = '';
      $('again').hidden = false;
      return;
    }
    return playReplay(bytes, name);
  }

  load();
})();
