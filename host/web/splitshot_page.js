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
    gameFrames: 0,  // frames of the game that ended
    drawn: 0,  // pictures drawn on the canvas (at most one a display refresh)
    loudest: 0,  // the largest sample the speaker has made
    exitCode: null,
    running: false,
    paused: false,
    sound: () => (audio.context ? audio.context.state : audio.state),
    readFile: (path) => program.FS.readFile(path, { encoding: 'utf8' }),
    // The recording of the game going on or last played: its line count and its last lines.
    recording: null,
    recordedLines: () => page.recording?.lines ?? 0,
    recordedTail: () => page.recording?.tail.join('\n') ?? '',
    programFS: () => program.FS,
    memory: () => ({ js: performance.memory?.usedJSHeapSize ?? 0, program: program.HEAPU8.length }),
  });

  // The start screen: the download's progress, then one tap, click or key starts the game and
  // its sound together (browsers start sound only on a player's action).
  const startScreen = {
    shown: true,
    ready: false,
    take(event) {
      if (!this.shown) return false;
      if (!gameHasKeys() && !$('start').contains(document.activeElement)) return false;
      if (!this.ready || ['Tab', 'ShiftLeft', 'ShiftRight', 'AltLeft', 'AltRight', 'ControlLeft',
        'ControlRight', 'MetaLeft', 'MetaRight', 'F5', 'F11', 'F12'].includes(event.code) ||
          event.ctrlKey || event.metaKey) {
        return true;
      }
      event.preventDefault();
      this.start();
      return true;
    },
    start() {
      if (!this.shown || !this.ready) return;
      this.hide();
      wantAudio();
      if (!audio.started && (audio.state === 'ready' || audio.state === 'off')) $('sound').hidden = false;
      canvas.focus({ preventScroll: true });
      playGame();
    },
    hide() {
      this.shown = false;
      $('start').hidden = true;
    },
    progress(got, total) {
      $('progress').textContent = total
        ? `Loading the game: ${Math.floor((100 * got) / total)} % of ${Math.round(total / 1024)} KB`
        : `Loading the game: ${Math.round(got / 1024)} KB`;
    },
  };
  $('start').addEventListener('click', () => startScreen.start());

  // ---- The status line and the hint: what the program waits for ----

  const touchHint = () => document.body.classList.contains('touch');
  const hints = {
    game: () =>
      touchHint()
        ? '◀ ▶ move, Fire fires, − + speed, slow holds slow motion, Esc quits; "save" and "load" keep the game.'
        : '← → move, Space or the mouse button fires, + − speed, right Shift slow motion, Esc quits; ' +
          'F5 saves the game, F7 loads it; M mute, F full screen, P pause, Tab the page\'s controls.',
    level: () => (touchHint() ? 'Enter ends the game.' : 'Any key ends the game.'),
    gameover: () => 'Enter ends the game.',
    replay: () => 'Esc stops the play-back.',
    paused: () => 'The game goes on when the page is in front and has the focus again.',
    ended: () =>
      touchHint()
        ? 'Tap "play again" for another game.'
        : 'Enter or Space plays another game. Drop a replay file here to watch it.',
  };

  const padHint = () =>
    pads.connected.size === 0
      ? ''
      : ` Controller (${[...pads.connected.values()][0].replace(/\s*\(.*$/, '')}): ` +
        'the D-pad or the stick moves, A or B fires, LB RB speed, RT slow motion, Start Enter, Back quits.';

  function show() {
    let status;
    let hint;
    if (startScreen.shown) {
      return;  // the start screen says it
    } else if (run && states.note && performance.now() < states.note.until) {
      status = states.note.text;
      hint = page.paused ? (held ? 'P or "go on" goes on.' : hints.paused()) : hints.game() + padHint();
    } else if (run && page.paused) {
      status = 'Paused.';
      hint = held ? 'P or "go on" goes on.' : hints.paused();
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
      hint = hints.game() + padHint();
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
      releaseSeen();
      requestFrame();
    },
    frameEnd() {
      page.gameFrames++;
      releaseSeen();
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
    stateTaken(bytes) {
      states.taken(bytes);
    },
    stateNotTaken(why) {
      states.tell(`No state saved: ${why}.`);
    },
    stateRestored() {
      if (run) run.loaded = true;
      states.tell('State loaded.');
    },
    sleep(ms) {
      pumpAudio();
      return new Promise((resolve) => {
        const sleep = { number: ++sleeps, due: performance.now() + ms };
        sleep.done = () => {
          if (sleeping === sleep) sleeping = null;
          wake = null;
          resolve();
        };
        wake = sleep.done;
        // A paused machine sleeps until the page wakes it, with no timer going meanwhile.
        if (page.paused) return;
        sleeping = sleep;
        alarm(ms);
        requestFrame();
      });
    },
  };

  // The machine's timer is a worker's, which wakes the page by a message. The page's own timers
  // are not to be trusted: after a touch Chromium holds them back by about 0.1 s (it waits to
  // see whether the finger scrolls), and a machine sleeping on one stood still meanwhile, so that
  // a short tap went down and up within one frame, unseen; and a timer started from the timer
  // that woke the program is held to 4 ms at least. A worker's timers are its own, and messages
  // are never held back. Where a worker cannot be made, the page's timer serves, each started
  // from a message of its own (not nested), and the display's refresh also wakes a machine whose
  // time has come.
  let sleeping = null;  // the sleep going on, for the alarm and the refresh to end when it is due
  let sleeps = 0;  // its number
  const ring = (number) => {
    if (sleeping?.number !== number) return;  // a sleep woken before its time
    const left = sleeping.due - performance.now();
    if (left > 1) return alarm(left);  // early: the rest
    sleeping.done();
  };
  const alarm = (() => {
    try {
      const code = 'onmessage = (e) => setTimeout(() => postMessage(e.data[0]), e.data[1]);';
      const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      worker.onmessage = (event) => ring(event.data);
      return (ms) => worker.postMessage([sleeping.number, ms]);
    } catch {
      const start = new MessageChannel();
      start.port1.onmessage = (event) => setTimeout(() => ring(event.data[0]), event.data[1]);
      return (ms) => start.port2.postMessage([sleeping.number, ms]);
    }
  })();

  const wakeUp = () => wake && wake();

  function showConsole(lines) {
    $('console').textContent = lines.join('\n');
    $('console').hidden = lines.length === 0;
  }

  // ---- The picture: the latest retrace's, at the display's own pace ----

  // The display's refresh, asked for only while a run goes on and the page is not paused.
  let frameAsked = false;
  function requestFrame() {
    if (frameAsked || page.paused) return;
    frameAsked = true;
    requestAnimationFrame(refresh);
  }

  function refresh() {
    frameAsked = false;
    if (page.paused) return;
    if (sleeping && performance.now() >= sleeping.due - 1) sleeping.done();
    readPads();
    drawPicture();
    if (run || pictureNew || pads.connected.size) requestFrame();
  }

  function drawPicture() {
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

  // The largest 4:3 picture the stage holds; with whole pixels, the largest 4:3 picture whose
  // width is a whole multiple of the picture's, in device pixels (each column of the picture
  // that many pixels wide; its rows are stretched to 4:3 as the monitor did).
  let wholePixels = stored?.getItem('splitshot.integer') === '1';

  function fit() {
    const area = $('stage').getBoundingClientRect();
    if (area.width <= 0 || area.height <= 0) return;
    const ratio = window.devicePixelRatio || 1;
    const source = { w: canvas.width, h: canvas.height };
    let width = Math.min(area.width, (area.height * 4) / 3);
    let height = (width * 3) / 4;
    if (wholePixels) {
      const multiple = Math.floor(Math.min(area.width * ratio, (area.height * ratio * 4) / 3) / source.w);
      if (multiple > 0) {
        width = (multiple * source.w) / ratio;
        height = (width * 3) / 4;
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
    level: Number(params.get('volume') || stored?.getItem('splitshot.volume') || 50),
    muted: params.has('mute') || stored?.getItem('splitshot.muted') === '1',
  };
  if (!(volume.level >= 0 && volume.level <= 100)) volume.level = 50;
  $('volume').value = String(volume.level);

  function applyVolume() {
    pressed($('mute'), volume.muted);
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
      if (!window.isSecureContext) {
        audio.state = 'insecure';
        $('sound').textContent =
          'No sound: browsers play sound from a page only on a secure site. Open it over HTTPS ' +
          '(or from this computer as localhost).';
        $('sound').hidden = false;
        return;
      }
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

  // ---- Pause: a hidden or unfocused page, or the pause button, holds the machine, its time
  // of day too; no timer and no display refresh go on meanwhile ----

  let away = !document.hasFocus();
  let held = false;  // the player paused the game

  function releaseInput() {
    if (!program) return;
    releases = [];
    keyPressedAt.clear();
    mousePressedAt = null;
    pads.sent = '';
    fingers.clear();
    program._web_release_keys();
    program._web_mouse(0);
    for (const button of document.querySelectorAll('.pad button.down')) {
      button.classList.remove('down');
    }
  }

  function updatePause() {
    const paused = document.visibilityState === 'hidden' || away || (held && run?.kind === 'game');
    if (paused === page.paused || !program) return;
    page.paused = paused;
    if (paused) releaseInput();
    program._web_pause(paused ? 1 : 0);
    if (audio.started) paused ? audio.context.suspend() : audio.context.resume();
    wakeUp();
    requestFrame();
    keepAwake();
    show();
  }

  function setHeld(on) {
    held = on && run?.kind === 'game';
    pressed($('pause'), held);
    $('pause').textContent = held ? 'go on' : 'pause';
    updatePause();
  }
  $('pause').addEventListener('click', () => setHeld(!held));

  // A phone's screen stays on while a game goes on.
  const screenLock = { lock: null, asking: false };
  async function keepAwake() {
    const wanted = run?.kind === 'game' && !page.paused && document.visibilityState === 'visible';
    if (!navigator.wakeLock || screenLock.asking || wanted === !!screenLock.lock) return;
    if (!wanted) {
      const lock = screenLock.lock;
      screenLock.lock = null;
      lock.release().catch(() => {});
      return;
    }
    screenLock.asking = true;
    try {
      const lock = await navigator.wakeLock.request('screen');
      lock.addEventListener('release', () => {
        if (screenLock.lock === lock) screenLock.lock = null;
      });
      screenLock.lock = lock;
    } catch {
      // refused (battery saving): the game goes on regardless
    }
    screenLock.asking = false;
    keepAwake();  // the run may have ended or paused meanwhile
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

  // Keys the browser keeps for itself: reload, full screen, its tools; Tab moves the focus.
  const browserKeys = new Set(['F5', 'F11', 'F12', 'Tab']);
  // The page's own keys, which the game never sees: mute, full screen, pause.
  const shortcuts = {
    KeyM: () => $('mute').click(),
    KeyF: () => $('fullscreen').click(),
    KeyP: () => $('pause').click(),
  };
  // In a game, the keys of emulators: F5 saves the game's state, F7 loads it (between games F5
  // reloads the page as ever).
  const stateKeys = { F5: () => states.save(), F7: () => states.load() };

  // A press is held until the game has seen it: a key, a touch button or the picture let go
  // within the frame it went down in would be gone before the game looked. Releases wait for
  // the end of the frame after the one the press came in (which may have read its input before).
  // Where the program waits without frames (the level's and the game's end), the release comes
  // after 30 retraces.
  const kSeenAfter = 2;
  const kRetracesAtMost = 30;
  let releases = [];  // { frame, retrace, release }, in the order they came

  // `pressedAt`: the frame count and the picture count when the press came.
  const pressMoment = () => ({ frame: page.gameFrames, retrace: page.frames });
  const seen = (at) => page.gameFrames >= at.frame + kSeenAfter || page.frames >= at.retrace + kRetracesAtMost;

  function releaseWhenSeen(pressedAt, release) {
    if (seen(pressedAt)) return release();
    releases.push({ at: pressedAt, release });
  }

  function releaseSeen(all = false) {
    if (releases.length === 0) return;
    const due = releases.filter((r) => all || seen(r.at));
    releases = releases.filter((r) => !due.includes(r));
    for (const r of due) r.release();
  }

  const keyPressedAt = new Map();  // KeyboardEvent.code: the picture count when it went down

  // A key by its position; `typed`, on a key going down, the character it types on this
  // layout when it types one.
  function sendKey(code, down, typed) {
    program.stringToUTF8(code, keyCode, 32);
    program._web_key(down ? 1 : 0, typed ? typed.codePointAt(0) : 0);
    wakeUp();
  }

  function pressKey(code, typed) {
    // A release still waiting goes first, so that the game sees the key go down again.
    releaseSeen(true);
    keyPressedAt.set(code, pressMoment());
    sendKey(code, true, typed);
  }

  function releaseKey(code) {
    const at = keyPressedAt.get(code);
    keyPressedAt.delete(code);
    if (at === undefined) return sendKey(code, false, '');
    releaseWhenSeen(at, () => {
      if (!keyPressedAt.has(code) && run?.kind === 'game') sendKey(code, false, '');
    });
  }

  // Input came: the page has the focus, whatever the browser said before.
  function noticeFocus() {
    if (away) {
      away = false;
      updatePause();
    }
  }

  // The game has the keys while the focus is on the picture or on nothing; on one of the page's
  // controls (Tab), the keys are the control's.
  function gameHasKeys() {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === canvas || focused === document.documentElement;
  }

  function onKey(event, down) {
    if (down && !event.repeat && !event.ctrlKey && !event.metaKey && !event.altKey && gameHasKeys() &&
        shortcuts[event.code] && !(run?.waiting === 'level')) {
      event.preventDefault();
      shortcuts[event.code]();
      return;
    }
    if (!run) {
      // Between runs Enter or Space starts a game (and the sound with it).
      if (down && program && !startScreen.shown && gameHasKeys() &&
          (event.code === 'Enter' || event.code === 'Space' || event.code === 'NumpadEnter')) {
        event.preventDefault();
        playGame();
      }
      return;
    }
    // A paused game is saved or loaded too, as it goes on.
    if (down && run.kind === 'game' && stateKeys[event.code] && gameHasKeys() && !event.ctrlKey &&
        !event.metaKey && !event.altKey) {
      event.preventDefault();
      if (!event.repeat) stateKeys[event.code]();
      return;
    }
    if (page.paused) return;
    if (down && !gameHasKeys()) return;  // the page's own controls
    if (run.kind === 'replay') {
      // A play-back is watched, not played: Esc ends it, other keys are the browser's.
      if (down && event.code === 'Escape') {
        event.preventDefault();
        stopReplay();
      }
      return;
    }
    if (browserKeys.has(event.code) && down) return;
    // The game gets every other key; the browser keeps its own too (a key going up always
    // reaches the game, so that none stays held).
    if (!(event.ctrlKey || event.metaKey || browserKeys.has(event.code))) event.preventDefault();
    if (down && event.repeat) return;  // the emulated keyboard repeats by itself
    if (down) pressKey(event.code, [...event.key].length === 1 ? event.key : '');
    else releaseKey(event.code);
  }

  window.addEventListener('keydown', (event) => {
    noticeFocus();
    if (startScreen.take(event)) return;
    onKey(event, true);
    wantAudio();
  });
  window.addEventListener('keyup', (event) => onKey(event, false));
  window.addEventListener('keydown', (event) => {
    if (event.code === 'Tab') document.body.classList.add('tabbing');
  }, { capture: true });
  window.addEventListener('pointerdown', () => document.body.classList.remove('tabbing'), { capture: true });
  // The focus leaves the game for a control: no key stays held.
  document.addEventListener('focusin', () => {
    if (!gameHasKeys() && run?.kind === 'game') releaseInput();
  });

  // The mouse button, a finger or a pen on the picture is the mouse's left button.
  let mousePressedAt = null;
  canvas.addEventListener('pointerdown', (event) => {
    noticeFocus();
    wantAudio();
    if (event.button !== 0 || run?.kind !== 'game' || page.paused) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    releaseSeen(true);
    mousePressedAt = pressMoment();
    program._web_mouse(1);
    wakeUp();
  });
  const mouseUp = (event) => {
    if (event.button > 0 || mousePressedAt === null) return;
    const at = mousePressedAt;
    mousePressedAt = null;
    releaseWhenSeen(at, () => {
      if (mousePressedAt !== null || run?.kind !== 'game') return;
      program._web_mouse(0);
      wakeUp();
    });
  };
  canvas.addEventListener('pointerup', mouseUp);
  canvas.addEventListener('pointercancel', mouseUp);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  document.addEventListener('pointerdown', () => {
    noticeFocus();
    wantAudio();
  });
  // A touch allows sound only when the finger comes up.
  document.addEventListener('pointerup', wantAudio);

  // Touch controls: each button holds its key for as long as a finger is on it. A finger that
  // slides from one button to another lets the first go and holds the second.
  function showTouchControls() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    if (!audio.started && audio.state !== 'unavailable' && audio.state !== 'insecure') {
      $('sound').textContent = 'Tap the page to turn on the sound.';
    }
    show();
  }
  if (window.matchMedia('(pointer: coarse)').matches) showTouchControls();
  window.addEventListener('touchstart', showTouchControls, { passive: true, capture: true });

  const padButtons = [...document.querySelectorAll('.pad button')];
  const fingers = new Map();  // pointerId: the button under it

  function padPress(button) {
    const code = button.dataset.key;
    if (run?.kind === 'replay' && code === 'Escape') return stopReplay();
    if (run?.kind !== 'game' || page.paused) return;
    button.classList.add('down');
    pressKey(code, '');
  }

  function padRelease(button) {
    if (!button.classList.contains('down')) return;
    button.classList.remove('down');
    if (run?.kind === 'game') releaseKey(button.dataset.key);
  }

  function fingerOn(pointerId, button) {
    const before = fingers.get(pointerId);
    if (before === button) return;
    if (before) {
      fingers.delete(pointerId);
      if (![...fingers.values()].includes(before)) padRelease(before);
    }
    if (!button) return;
    const held = [...fingers.values()].includes(button);
    fingers.set(pointerId, button);
    if (!held) padPress(button);
  }

  for (const button of padButtons) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      // The pointer stays with the pad, so that its moves say which button it is on.
      button.releasePointerCapture?.(event.pointerId);
      noticeFocus();
      wantAudio();
      fingerOn(event.pointerId, button);
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  document.addEventListener('pointermove', (event) => {
    if (!fingers.has(event.pointerId)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest('.pad button');
    // Only the arrows pass a finger on: Fire, Enter and Esc are tapped.
    const slides = (b) => b && (b.dataset.key === 'ArrowLeft' || b.dataset.key === 'ArrowRight');
    if (slides(fingers.get(event.pointerId)) && slides(under)) fingerOn(event.pointerId, under);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    document.addEventListener(type, (event) => fingerOn(event.pointerId, null));
  }

  // ---- Game controllers: the window's and the core's map (host/game_pad.h) ----

  // host::PadButton's order, by the standard mapping's button numbers.
  const padMap = [
    [14, 0],  // left on the D-pad: Left
    [15, 1],  // right: Right
    [0, 2],  // the bottom face button: South
    [1, 3],  // the right one: East
    [4, 4],  // the left shoulder: LeftShoulder
    [5, 5],  // the right shoulder: RightShoulder
    [7, 6],  // the right trigger: RightTrigger
    [9, 7],  // Start
    [8, 8],  // Back (Select)
  ];
  const pads = { connected: new Map(), sent: '' };

  function padsChanged() {
    pads.connected.clear();
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (pad && pad.connected) pads.connected.set(pad.index, pad.id);
    }
    show();
    requestFrame();
  }
  window.addEventListener('gamepadconnected', padsChanged);
  window.addEventListener('gamepaddisconnected', padsChanged);

  function readPads() {
    if (pads.connected.size === 0 || !program) return;
    let buttons = 0;
    let leftX = 0;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      for (const [index, bit] of padMap) if (pad.buttons[index]?.pressed) buttons |= 1 << bit;
      const x = pad.axes[0] || 0;
      if (Math.abs(x) > Math.abs(leftX)) leftX = x;
    }
    const stick = Math.max(-32768, Math.min(32767, Math.round(leftX * 32767)));
    const now = `${buttons} ${stick}`;
    if (now === pads.sent) return;
    if (buttons !== 0) {
      noticeFocus();
      if (!run && !startScreen.shown && (buttons & ((1 << 2) | (1 << 7)))) {
        pads.sent = now;
        return playGame();  // A or Start plays another game
      }
      if (startScreen.shown) {
        pads.sent = now;
        return startScreen.start();
      }
    }
    pads.sent = now;
    if (run?.kind === 'game' && !page.paused) {
      program._web_pad(buttons, stick);
      wakeUp();
    }
  }

  // ---- States: the game kept at a moment, in the browser's storage, and put back ----

  // One state, the page's quick save, kept in IndexedDB (a state is about 120 KB of bytes);
  // where the browser keeps no storage, for the visit only.
  const states = {
    db: null,
    kept: null,  // the state of this visit, where there is no storage
    note: null,  // { text, until }: what the last save or load did, said for a while
    tell(text) {
      this.note = { text, until: performance.now() + 4000 };
      setTimeout(show, 4100);
      show();
    },
    open() {
      if (!this.db) {
        this.db = new Promise((resolve, reject) => {
          const request = indexedDB.open('splitshot', 1);
          request.onupgradeneeded = () => request.result.createObjectStore('states');
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        }).catch((error) => {
          this.db = null;
          throw error;
        });
      }
      return this.db;
    },
    async stored() {
      if (!window.indexedDB) return this.kept;
      const db = await this.open();
      return new Promise((resolve, reject) => {
        const request = db.transaction('states').objectStore('states').get('quick');
        request.onsuccess = () => resolve(request.result ?? null);
        request.onerror = () => reject(request.error);
      });
    },
    async store(bytes) {
      if (!window.indexedDB) {
        this.kept = bytes;
        return;
      }
      const db = await this.open();
      await new Promise((resolve, reject) => {
        const transaction = db.transaction('states', 'readwrite');
        transaction.objectStore('states').put(bytes, 'quick');
        transaction.oncomplete = resolve;
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
      });
    },
    save() {
      if (run?.kind !== 'game') return;
      program._web_state_save();
      if (page.paused) this.tell('The game is saved when it goes on.');
      wakeUp();
    },
    async taken(bytes) {
      try {
        await this.store(bytes);
        this.tell('State saved.');
      } catch (error) {
        this.tell(`No state saved: the browser's storage refused it (${error?.message || error}).`);
      }
    },
    async load() {
      if (run?.kind !== 'game') return;
      const current = run;
      let bytes;
      try {
        bytes = await this.stored();
      } catch (error) {
        return this.tell(`No state loaded: the browser's storage cannot be read (${error?.message || error}).`);
      }
      if (run !== current) return;
      if (!bytes) return this.tell('No state saved yet: F5 or "save" saves one.');
      if (!(bytes instanceof Uint8Array)) bytes = new Uint8Array(bytes);
      program.HEAPU8.set(bytes, program._web_state_buffer(bytes.length));
      const refused = program._web_state_load();
      if (refused) return this.tell(`No state loaded: ${program.UTF8ToString(refused)}.`);
      // The machine goes back at once, or as soon as a paused game goes on; the page hears it.
      if (page.paused) this.tell('The game is loaded when it goes on.');
      wakeUp();
    },
  };
  page.storedState = () => states.stored();
  page.storeState = (bytes) => states.store(bytes);
  $('save').addEventListener('click', () => states.save());
  $('load').addEventListener('click', () => states.load());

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
    $('pause').hidden = kind !== 'game';
    $('save').hidden = $('load').hidden = kind !== 'game';
    states.note = null;
    if (gameHasKeys() || document.activeElement === $('again')) canvas.focus({ preventScroll: true });
    show();
    requestFrame();
    keepAwake();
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
      releaseInput();
      $('pause').hidden = true;
      $('save').hidden = $('load').hidden = true;
      setHeld(false);
      keepAwake();
      // The program's own lines, where it stopped with an error; a replay that could not be
      // played or differs has the page's words for it, and the program's lines are only its
      // own screen's.
      if (code !== 0 && code !== 2 && code !== 3 && current.console.length) showConsole(current.console);
      $('stop').hidden = true;
      show();
      // A replay that could not be played has no trace worth offering.
      // A recording goes on through a load with the state's frames, which no replay holds.
      if (current.loaded) output.text = 'download the recording of this game (a state was loaded: it does not play back)';
      if (!(kind === 'replay' && code === 2)) await offer(output);
      else await output.stream?.finish();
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
    $('again').hidden = false;
    let blob;
    let name = `${output.name}.jsonl`;
    if (output.stream) {
      blob = await output.stream.finish();
      if (output.stream.gzip) name += '.gz';
    } else {
      let data = null;
      try {
        data = program.FS.readFile(output.path);
      } catch {
        // the run ended before it wrote its file (a bad replay)
      }
      if (!data || data.length === 0) return;
      blob = new Blob([data], { type: 'application/x-ndjson' });
      if (window.CompressionStream) {
        blob = await gzip(data);
        name += '.gz';
      }
    }
    if (!blob || blob.size === 0) return;
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = output.text;
    link.hidden = false;
  }

  function playGame() {
    if (startScreen.shown) startScreen.hide();
    return start('game', 'a game', ['--record', '/record.jsonl', ...optionsFromAddress()], {
      stream: recordingStream('/record.jsonl'),
      name: `splitshot-${stamp(new Date())}`,
      text: 'download the replay of this game',
    });
  }

  // ---- The recording, streamed: gzip-compressed as the program writes it ----

  // A game's recording grows by about 110 KB a second. Kept in the program's memory it would
  // reach 400 MB in an hour, so the program writes it to a device instead, whose bytes go
  // straight into a gzip stream; its pieces are gathered in a Blob, which the browser may keep
  // out of the page's memory. The last lines are kept for the status and the tests.
  let recordingDevice = 0;
  const kTailLines = 400;

  function recordingStream(path) {
    const gzip = !!window.CompressionStream;
    const sink = { gzip, lines: 0, bytes: 0, tail: [], partial: '', parts: [], blob: new Blob([]) };
    const decoder = new TextDecoder();
    let writer = null;
    let gathered = Promise.resolve();
    if (gzip) {
      const compress = new CompressionStream('gzip');
      writer = compress.writable.getWriter();
      gathered = (async () => {
        const reader = compress.readable.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          sink.parts.push(value);
          // Pieces join the Blob a few at a time, so that few small arrays stay in the page.
          if (sink.parts.length >= 16) {
            sink.blob = new Blob([sink.blob, ...sink.parts]);
            sink.parts = [];
          }
        }
      })();
    }
    sink.write = (bytes) => {
      sink.bytes += bytes.length;
      const copy = bytes.slice();
      if (writer) writer.write(copy).catch(() => {});
      else sink.parts.push(copy);
      const text = sink.partial + decoder.decode(copy, { stream: true });
      const lines = text.split('\n');
      sink.partial = lines.pop();
      sink.lines += lines.length;
      sink.tail.push(...lines);
      if (sink.tail.length > kTailLines) sink.tail.splice(0, sink.tail.length - kTailLines);
    };
    sink.drained = () => writer?.ready;
    sink.finish = async () => {
      if (writer) {
        await writer.close().catch(() => {});
        await gathered;
      }
      const type = gzip ? 'application/gzip' : 'application/x-ndjson';
      return sink.bytes === 0 ? null : new Blob([sink.blob, ...sink.parts], { type });
    };

    const FS = program.FS;
    if (!recordingDevice) {
      recordingDevice = FS.makedev(64, 0);
      FS.registerDevice(recordingDevice, {
        open() {},
        close() {},
        read() {
          return 0;
        },
        write(stream, buffer, offset, length) {
          currentRecording?.write(buffer.subarray(offset, offset + length));
          return length;
        },
      });
    }
    try {
      FS.unlink(path);
    } catch {
      // not there yet
    }
    FS.mkdev(path, recordingDevice);
    currentRecording = sink;
    page.recording = sink;
    return sink;
  }
  let currentRecording = null;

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
        $('download').hidden = true;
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
  // A button clicked with the mouse or a finger, or the volume slider dragged, keeps no focus:
  // the keys are the game's. One reached by Tab keeps it, for the next key.
  $('tools').addEventListener('click', (event) => {
    if (event.detail > 0) event.target.closest('button')?.blur();
  });
  $('volume').addEventListener('pointerup', () => $('volume').blur());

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


  // The program's code, fetched by the page (the address preloads it) for its progress.
  function fetchProgram(imports, receive, failure) {
    (async () => {
      const response = await fetch('splitshot.wasm', { credentials: 'same-origin' });
      if (!response.ok) throw new Error(`splitshot.wasm: ${response.status}`);
      const total = Number(response.headers.get('content-length')) || 0;
      const parts = [];
      let got = 0;
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        startScreen.progress(got, total);
      }
      const bytes = new Uint8Array(got);
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
      }
      const { instance, module } = await WebAssembly.instantiate(bytes, imports);
      receive(instance, module);
    })().catch(failure);
    return {};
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
      let failure;
      const failing = new Promise((resolve, reject) => (failure = reject));
      program = await Promise.race([
        createSplitshot({
          page: hooks,
          print: (text) => console.log(text),
          printErr: (text) => (program ? complain(text) : loading.push(text)),
          instantiateWasm: (imports, receive) => fetchProgram(imports, receive, failure),
        }),
        failing,
      ]);
    } catch (error) {
      startScreen.hide();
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
    if (!replay) {
      startScreen.ready = true;
      $('start-button').disabled = false;
      $('progress').textContent = touchHint() ? 'Tap to play.' : 'Press a key or click to play.';
      say('Ready.');
      // The tap or key that starts the game starts the sound: no need to ask for one.
      if (audio.state === 'ready' || audio.state === 'off') $('sound').hidden = true;
      if (gameHasKeys()) $('start-button').focus({ preventScroll: true });
      return;
    }
    startScreen.hide();
    say('Loading the replay…');
    const name = decodeURIComponent(replay.split('/').pop() || replay);
    let bytes;
    try {
      const response = await fetch(replay);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      const elsewhere = new URL(replay, location.href).origin !== location.origin;
      const why =
        error instanceof TypeError && elsewhere
          ? `its site (${new URL(replay, location.href).host}) does not let other sites read it ` +
            '(it sends no Access-Control-Allow-Origin), or cannot be reached'
          : error.message;
      say(`The replay ${replay} could not be loaded: ${why}.`);
      $('hint').textContent = '';
      $('again').hidden = false;
      return;
    }
    return playReplay(bytes, name);
  }

  // Offline play: a service worker keeps the page's files (splitshot_offline.js).
  if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
    navigator.serviceWorker.register('splitshot_offline.js').catch(() => {});
  }

  load();
})();
