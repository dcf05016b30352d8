// The page around the program: starts a run on a click or tap (at ?at= when given), draws the
// newest presented frame on every animation frame, turns keys, clicks and taps into the PC's
// keystrokes, shows the text screen when the show is over, and plays a soundtrack of the
// viewer's with it. With ?test the show steps frame by frame on a virtual clock, as a test asks
// (window.introTest). With ?lab it is the lab: the show paused at its first presentation (or
// ?at=), stepped and seeked by keys, buttons and a timeline, its status line and the pixel under
// the pointer as text under the canvas, and the place kept in the address.
'use strict';

(function () {
  const screenWidth = 320;
  const screenHeight = 200;
  const textColumns = 80;
  const textRows = 25;
  // A second click this soon after the first makes a double click, which is not a keystroke.
  const doubleClickMs = 300;
  // Text smaller than this many CSS pixels is not read with ease.
  const smallestText = 12;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const textScreen = document.getElementById('text');
  const startScreen = document.getElementById('start');
  const again = document.getElementById('again');
  const play = document.getElementById('play');
  const fullButton = document.getElementById('full');
  const musicButton = document.getElementById('music');
  const musicInput = document.getElementById('music-file');
  const musicName = document.getElementById('music-name');
  const audio = document.getElementById('soundtrack');
  const line = document.getElementById('line');
  // A viewer who asks for less motion starts the show with its button alone, past the warning.
  const lessMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(screenWidth, screenHeight);
  const query = new URLSearchParams(location.search);
  const stepping = query.has('test');
  // ?loop: the show again and again until a key, a click or a tap.
  const looping = query.has('loop');
  // ?at=436 or ?at=5:40: the show from that presentation on, as --at starts it; null without
  // one. An empty one, or one that holds a NUL, is the program's to refuse, as --at '' is.
  const startAt = query.has('at') ? query.get('at') : null;
  const lab = query.has('lab');
  // ?gentle, or a system that asks for less motion: the colours shown softened, as --gentle
  // has them (the white flashes a faint glow); the control beside the start button turns it
  // off or on for the next run.
  const gentleBox = document.getElementById('gentle');
  const gentleNote = document.getElementById('gentle-note');
  gentleBox.checked = query.has('gentle') || lessMotion.matches;
  if (lessMotion.matches && !query.has('gentle'))
    gentleNote.textContent = 'Gentle, as your system asks for less motion.';
  const labPanel = document.getElementById('lab');
  const labText = document.getElementById('lab-text');
  const timeline = document.getElementById('timeline');
  // The codes the page host reads for the lab (intro/hosts/web/web.cpp): a key's, as the
  // program's table of keys gives them (readLabKeys), the pixel under the pointer, a click, a
  // place.
  // Where the scenes begin (intro/driver/scenes.h), for the timeline's marks.
  const sceneStarts = [1, 181, 216, 296, 397, 559, 659, 759];
  const labPointer = 1000;
  const labPointerOff = 999;
  const labClick = 998;
  const labTo = 100000;
  const labQueue = [];
  const strips = document.getElementById('lab-strips');
  const labPlace = document.getElementById('lab-place');
  const labOverlay = document.getElementById('lab-overlay');
  let leftLab = false; // Esc or q: the lab is over, its controls gone

  // What the page is doing, for a viewer's browser and for the tests to read.
  const status = {
    state: 'ready', // ready, playing, ended
    shown: -1, // the newest frame the show presented (0: the blank screen of the mode set)
    drawn: -1, // the frame on the canvas
    keys: 0, // keystrokes the show has not taken yet
    exitStatus: null,
    text: '', // what the program wrote, as the text screen shows it
    readyMs: null, // from the navigation to the program compiled and the picture fetched
    startedAt: null, // performance.now() of the click that started the run
    firstFrameMs: null, // from that click to the first frame on the canvas
    showSeconds: null, // the newest frame's time on the show's clock, from the first frame's
    shownAt: null, // performance.now() when it was presented
    music: '', // the name of the soundtrack's file, '' for none
    picture: '', // the lab's GIF: making, saved
    pictureBytes: null, // its size once made
    muted: false,
    sound: null, // the state of the page's AudioContext once music played: running, suspended...
    level: 0, // the soundtrack's gain: 1, 0 muted or quiet, between them in a fade
    // The lab's status text, its place (SCENE:FRAME), the shown frame's moment on the show's
    // clock, and its A and B (l; 0 when not set), which a page may save as a range.
    lab: lab ? { lines: '', at: '', seconds: 0, marks: { a: 0, b: 0 }, copied: '' } : null,
    gentle: false, // the run under way (or the last) is watched gently
  };
  window.introPage = status;

  // The program is compiled once and the picture fetched once, while the page waits for its
  // click; each run is a fresh instance, as a new process would be.
  const program = compileProgram();
  const picture = fetch('intro.pcx')
    .then((r) => (r.ok ? r.arrayBuffer() : null))
    .then((b) => (b ? new Uint8Array(b) : null))
    .catch(() => null);
  Promise.all([program, picture]).then(
    () => (status.readyMs = performance.now()),
    () => {},
  );

  function compileProgram() {
    const viaBuffer = () =>
      fetch('intro.wasm').then((r) => {
        if (!r.ok) throw new Error('intro.wasm: ' + r.status + ' ' + r.statusText);
        return r.arrayBuffer().then((b) => WebAssembly.compile(b));
      });
    if (typeof WebAssembly.compileStreaming !== 'function') return viaBuffer();
    // Streaming needs the server to say application/wasm; otherwise compile from the bytes.
    return WebAssembly.compileStreaming(fetch('intro.wasm')).catch(viaBuffer);
  }

  // The current run's memory and where its frame lies in it.
  let frameData = null;
  let firstTime = 0; // the first frame's time on the show's clock
  let pendingClick = null;

  // Stepping: the show holds at every frame from `holdFrom` on, until runTo() moves it on.
  let holdFrom = 1;
  let releaseHold = null;
  let waiter = null;

  function notifyWaiter() {
    if (!waiter) return;
    const done = status.state === 'ended' || (releaseHold !== null && status.shown >= waiter.frame);
    if (!done) return;
    const resolve = waiter.resolve;
    waiter = null;
    resolve(status.shown);
  }

  // The frame on the canvas as the program made it: its colour indices and its palette.
  function shownFrame() {
    if (!frameData) return null;
    const { heap, indices, palette } = frameData;
    return {
      number: status.shown,
      indices: Array.from(heap.subarray(indices, indices + screenWidth * screenHeight)),
      palette: Array.from(heap.subarray(palette, palette + 768)),
    };
  }
  if (lab) window.introTest = { frame: shownFrame };

  if (stepping && !lab) {
    window.introTest = {
      // Lets the show run until frame n is on the canvas (or the show is over); resolves with
      // the number of the frame shown.
      runTo(n) {
        holdFrom = n;
        return new Promise((resolve) => {
          waiter = { frame: n, resolve };
          // Held at an earlier frame: on to frame n. Held at it already: there it is.
          const release = releaseHold !== null && status.shown < n ? releaseHold : null;
          if (release) {
            releaseHold = null;
            release();
          } else {
            notifyWaiter();
          }
        });
      },
      frame: shownFrame,
    };
  }

  // The host's side of the page (intro/hosts/web/web.cpp calls these).
  const host = {
    stepping,
    displayOn() {
      startScreen.style.display = 'none';
      textScreen.style.display = 'none';
      canvas.style.visibility = 'visible';
    },
    displayOff() {
      soundtrack.end();
      canvas.style.visibility = 'hidden';
      textScreen.style.display = 'block';
    },
    frame(heap, rgba, indices, palette, number, time) {
      frameData = { heap, rgba, indices, palette };
      status.shown = number;
      if (number >= 1) {
        if (number === 1) firstTime = time;
        status.showSeconds = time - firstTime;
        status.shownAt = performance.now();
        // The lab's frames are drawn on a clock of its own; it tells the music itself.
        if (!lab) soundtrack.presented(number, status.showSeconds);
      }
      // The lab redraws the same presentation at each step inside it.
      if (lab) {
        status.drawn = -1;
        status.lab.seconds = time;
        labPlace.textContent = `${status.lab.at}  ${number}/795  ${time.toFixed(2)} s`;
      }
      if (stepping || lab) draw();
    },
    labTake() {
      return labQueue.length > 0 ? labQueue.shift() : -1;
    },
    labLines(text) {
      status.lab.lines = text;
      labText.textContent = text;
    },
    labAt(place, number) {
      status.lab.at = place;
      history.replaceState(null, '', '?lab' + (status.gentle ? '&gentle' : '') + '&at=' + place);
      // Not while it is dragged: the thumb stays under the finger, the picture follows it.
      if (!scrubbing) timeline.value = String(number);
      timeline.setAttribute('aria-valuetext', place);
    },
    // C: the page's own address at the frame shown, which opens the lab there.
    labCopy() {
      const address = location.href;
      if (navigator.clipboard) navigator.clipboard.writeText(address).catch(() => {});
      status.lab.copied = address;
      return address;
    },
    labMarks(a, b) {
      status.lab.marks = { a, b };
    },
    // The pinned pixel: a ring around it over the canvas, the pixel itself untouched.
    labPinned(x, y) {
      status.lab.pinned = x < 0 ? null : { x, y };
      placePin();
    },
    labOverlay(text) {
      labOverlay.textContent = text;
      labOverlay.hidden = text === '';
    },
    // The lab's strips (the palette, a pixel across frames, the close look): RGBA rows.
    labStrips(heap, rgba, height) {
      strips.hidden = height === 0;
      if (height === 0) return;
      if (strips.height !== height) strips.height = height;
      const g = strips.getContext('2d');
      const data = g.createImageData(strips.width, height);
      data.data.set(heap.subarray(rgba, rgba + data.data.length));
      g.putImageData(data, 0, 0);
    },
    takeKeys() {
      const n = status.keys;
      status.keys = 0;
      return n;
    },
    holds(number) {
      return stepping && number >= holdFrom;
    },
    musicPause() {
      soundtrack.labPause();
    },
    musicResume() {
      soundtrack.labResume();
    },
    musicSeek(seconds) {
      soundtrack.labSeek(seconds);
    },
    musicMute() {
      soundtrack.toggleMute();
      return status.muted ? 1 : 0;
    },
    hold() {
      soundtrack.hold(status.showSeconds);
      return new Promise((resolve) => {
        releaseHold = () => {
          soundtrack.resume();
          resolve();
        };
        notifyWaiter();
      });
    },
  };

  function draw() {
    if (!frameData || status.drawn === status.shown) return;
    const { heap, rgba } = frameData;
    image.data.set(heap.subarray(rgba, rgba + image.data.length));
    context.putImageData(image, 0, 0);
    status.drawn = status.shown;
    if (status.drawn >= 1 && status.firstFrameMs === null && status.startedAt !== null)
      status.firstFrameMs = performance.now() - status.startedAt;
  }

  function animate() {
    if (status.state !== 'playing') return;
    draw();
    requestAnimationFrame(animate);
  }

  // The program's output comes a byte at a time (as a signed char: é's first byte is -61); its
  // text is UTF-8.
  let decoder = new TextDecoder();
  function write(code) {
    if (code === null || code === undefined) return;
    status.text += decoder.decode(Uint8Array.of(code & 0xff), { stream: true });
    textScreen.textContent = status.text;
  }

  async function run() {
    if (status.state === 'playing') return;
    Object.assign(status, {
      state: 'playing', shown: -1, drawn: -1, keys: 0, exitStatus: null, text: '',
      startedAt: performance.now(), firstFrameMs: null, showSeconds: null, shownAt: null,
      gentle: gentleBox.checked,
    });
    soundtrack.arm(); // still in the click, key or tap that may let sound start
    frameData = null;
    holdFrom = 1;
    decoder = new TextDecoder();
    textScreen.textContent = '';
    again.style.display = 'none';
    startScreen.style.display = 'none';
    requestAnimationFrame(animate);
    let exitStatus = 1;
    try {
      const [compiled, bytes] = await Promise.all([program, picture]);
      let refused;
      const instantiation = new Promise((_, reject) => (refused = reject));
      const created = createIntro({
        page: host,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports)
            .then((i) => receive(i, compiled))
            .catch(refused);
          return {};
        },
        preRun: [
          (module) => {
            // Standard output and error both go to the text screen, as on the PC.
            module.FS.init(null, write, write);
            if (bytes) module.FS.writeFile('intro.pcx', bytes);
          },
        ],
      });
      const instance = await Promise.race([created, instantiation]);
      if (lab) readLabKeys(instance);
      exitStatus = await instance.ccall(
        'intro_run', 'number', ['number', 'string', 'number', 'number', 'number', 'string'],
        [looping ? 1 : 0, startAt, startAt === null ? 0 : new TextEncoder().encode(startAt).length,
          lab ? 1 : 0, status.gentle ? 1 : 0, maker.active()],
        { async: true },
      );
    } catch (e) {
      if (e && e.name === 'ExitStatus') {
        exitStatus = e.status; // exit() in the program: its message is on the text screen
      } else {
        console.error(e);
        status.text += 'The intro stopped: ' + (e && e.message ? e.message : e) + '\n';
        textScreen.textContent = status.text;
      }
    }
    ended(exitStatus);
  }

  function ended(exitStatus) {
    if (lab && !leftLab) {
      // Esc or q left the lab: its controls go, and the address no longer opens it.
      leftLab = true;
      labPanel.hidden = true;
      labOverlay.hidden = true;
      history.replaceState(null, '', location.pathname);
    }
    soundtrack.end();
    status.exitStatus = exitStatus;
    status.state = 'ended';
    if (pendingClick !== null) clearTimeout(pendingClick); // a key for no show
    pendingClick = null;
    canvas.style.visibility = 'hidden';
    textScreen.style.display = 'block';
    again.style.display = 'block';
    again.focus();
    notifyWaiter();
  }

  // The soundtrack: a local file of the viewer's choosing, played from a blob: URL through the
  // <audio> element, which streams it (a long file is never decoded whole), and Web Audio's
  // gain, for the fades and the mute. It starts with the first frame of the next run and keeps
  // to the show's clock: the element's position is compared with the show's at every frame, a
  // small drift closed by playing a little faster or slower, a large one jumped. Nothing of
  // the file leaves the page.
  const soundtrack = (() => {
    const fadeSeconds = 0.02; // in and out without a click
    const jumpAfter = 0.03; // seconds adrift that are jumped rather than closed
    const closeAfter = 0.007; // seconds adrift left alone: half a frame, about what currentTime
    // itself wavers by
    const mostRate = 0.02; // closing a drift plays at most 2 % faster or slower
    const closeIn = 0.5; // seconds in which a drift is closed, at that most
    let chosen = null; // { name, url }
    let playingUrl = null; // the file of the run under way
    let context = null;
    let gain = null;
    let on = false; // the run under way has music
    let held = false;
    let ahead = 0; // how far a jump lands ahead of its target, for the time the seek takes
    let jumped = false; // measure the next drift for `ahead`
    let stopTimer = null;
    let labAt = 0; // in the lab: the shown frame's moment on the show's clock
    let labPlays = false; // in the lab: the show plays at its own speed, the music with it

    audio.loop = looping;
    Object.defineProperty(status, 'level', {
      enumerable: true,
      get: () => (gain ? gain.gain.value : audio.volume),
    });
    audio.preservesPitch = false; // a drift closed is a resampling, not a stretch

    function choose(file) {
      if (chosen && chosen.url !== playingUrl) URL.revokeObjectURL(chosen.url);
      chosen = { name: file.name, url: URL.createObjectURL(file) };
      status.music = file.name;
      musicName.textContent = 'Music: ' + file.name + (status.muted ? ' (muted, M)' : '');
      // Refused before the next run if this browser cannot play it.
      const probe = new Audio();
      const mine = chosen;
      probe.preload = 'metadata';
      probe.addEventListener('error', () => {
        if (chosen !== mine) return;
        if (mine.url !== playingUrl) URL.revokeObjectURL(mine.url);
        chosen = null;
        status.music = '';
        musicName.textContent = file.name + ': this browser cannot play it; the show plays silent';
      });
      probe.src = chosen.url;
      if (labPlays) labResume(); // chosen while the lab plays: heard from the frame shown
    }

    function fadeTo(level) {
      if (!gain) {
        audio.volume = level;
        return;
      }
      const now = context.currentTime;
      gain.gain.cancelScheduledValues(now);
      gain.gain.setValueAtTime(gain.gain.value, now);
      gain.gain.linearRampToValueAtTime(level, now + fadeSeconds);
    }
    const loudness = () => (status.muted ? 0 : 1);

    // Quiet in a fade, then paused; at `at` seconds into the file, if given, to go on from there.
    function stopAfterFade(at = null) {
      fadeTo(0);
      if (stopTimer !== null) clearTimeout(stopTimer);
      stopTimer = setTimeout(() => {
        stopTimer = null;
        audio.pause();
        if (at !== null) audio.currentTime = at;
      }, fadeSeconds * 1000 + 30);
    }

    // At the start of a run, inside the viewer's gesture: the audio graph made or woken, the
    // chosen file put in place from its beginning.
    function arm() {
      on = chosen !== null;
      held = false;
      if (!on) return;
      if (stopTimer !== null) clearTimeout(stopTimer);
      stopTimer = null;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!context && Context) {
        context = new Context();
        gain = context.createGain();
        context.createMediaElementSource(audio).connect(gain).connect(context.destination);
        const note = () => (status.sound = context.state);
        context.addEventListener('statechange', note);
        note();
      }
      if (context && context.state !== 'running') context.resume().catch(() => {});
      if (playingUrl !== chosen.url) {
        if (playingUrl && playingUrl !== chosen.url) URL.revokeObjectURL(playingUrl);
        playingUrl = chosen.url;
        audio.src = playingUrl;
      }
      audio.pause();
      audio.currentTime = 0;
      if (gain) gain.gain.value = 0;
    }

    // Where in the file the music is due `seconds` after the first frame.
    function due(seconds) {
      const d = audio.duration;
      return audio.loop && isFinite(d) && d > 0 ? seconds % d : seconds;
    }

    function start() {
      if (stopTimer !== null) clearTimeout(stopTimer);
      stopTimer = null;
      audio.playbackRate = 1;
      const p = audio.play();
      if (p && p.catch) p.catch(() => {}); // refused or interrupted: the show plays on, silent
      fadeTo(loudness());
    }

    function presented(number, seconds) {
      if (!on) return;
      if (number === 1) {
        audio.currentTime = 0;
        ahead = 0;
        jumped = false;
        start();
        return;
      }
      if (stepping || held) return; // a stepped show moves on its own clock, not the wall's
      keep(seconds);
    }

    function keep(seconds) {
      if (audio.paused || audio.seeking || audio.ended || audio.readyState < 3) return;
      const target = due(seconds);
      const d = audio.duration;
      let drift = target - audio.currentTime;
      // Across the loop's seam the nearer way round.
      if (audio.loop && isFinite(d) && d > 0 && Math.abs(drift) > d / 2) drift -= Math.sign(drift) * d;
      if (!audio.loop && isFinite(d) && target >= d) return; // over: silence to the end
      if (jumped) {
        ahead = Math.min(0.5, Math.max(0, ahead + drift));
        jumped = false;
      }
      if (Math.abs(drift) > jumpAfter) {
        audio.playbackRate = 1;
        audio.currentTime = due(seconds + ahead);
        jumped = true;
      } else if (Math.abs(drift) > closeAfter) {
        audio.playbackRate = 1 + Math.max(-mostRate, Math.min(mostRate, drift / closeIn));
      } else {
        audio.playbackRate = 1;
      }
    }

    // The stepped show waits at a frame: the music too, at that frame's point.
    function hold(seconds) {
      if (!on || held) return;
      held = true;
      stopAfterFade(due(seconds));
    }

    function resume() {
      if (!on || !held) return;
      held = false;
      start();
    }

    // The show is over, played out or cut: a short fade, then quiet.
    function end() {
      if (!on) return;
      on = false;
      stopAfterFade();
    }

    // The lab paces the show itself and says where its shown frame is on the show's clock, and
    // when the show is held or goes on; a file chosen meanwhile is taken up at the next play.
    function labSeek(seconds) {
      labAt = seconds;
      if (on && !held) keep(seconds);
    }

    function labPause() {
      labPlays = false;
      hold(labAt);
    }

    function labResume() {
      labPlays = true;
      if (!chosen) return;
      if (!on || playingUrl !== chosen.url) arm();
      held = false;
      audio.currentTime = due(labAt);
      ahead = 0;
      jumped = false;
      start();
    }

    function toggleMute() {
      status.muted = !status.muted;
      if (chosen) musicName.textContent = 'Music: ' + chosen.name + (status.muted ? ' (muted, M)' : '');
      if (on && !held) fadeTo(loudness());
    }

    return { choose, arm, presented, hold, resume, end, toggleMute, labSeek, labPause, labResume };
  })();

  // Make your own: the remix the fields make, read, fitted and played by the program's own code
  // (intro_remix_read, intro_fit_picture, intro_run), carried in the address after '#', which no
  // server is sent, and saved as a file the program plays with --remix. Its texts are put in
  // fields and text, never in markup.
  const maker = (() => {
    const byId = (id) => document.getElementById(id);
    const message = byId('remix-message');
    const credits = [byId('remix-credits-1'), byId('remix-credits-2')];
    const closing = byId('remix-closing');
    const pictureName = byId('remix-picture-name');
    const pictureFile = byId('remix-picture-file');
    const remixFile = byId('remix-file');
    const said = byId('remix-said');
    const panel = byId('make');
    const refusals = {
      message: byId('refusal-message'), credits: byId('refusal-credits'),
      closing: byId('refusal-closing'), picture: byId('refusal-picture'),
      'picture-data': byId('refusal-picture'), file: byId('refusal-file'),
    };
    const linkKey = '#remix=';
    const originalTitle = document.title;
    const startTitle = startScreen.querySelector('.title');
    const lineText = line.querySelector('span');
    const lineRest = lineText.textContent.replace(originalTitle, '');
    let picture = ''; // the fitted PCX in base64; '' for the original's picture
    let playing = ''; // the remix text the next run plays; '' for the original show
    let tools = null; // an instance of the program that reads and fits, and never runs

    function instance() {
      if (!tools) {
        tools = program.then((compiled) =>
          createIntro({
            instantiateWasm(imports, receive) {
              WebAssembly.instantiate(compiled, imports).then((i) => receive(i, compiled));
              return {};
            },
          }),
        );
      }
      return tools;
    }
    const call = (name, types, args) => instance().then((i) => i.ccall(name, 'string', types, args));
    const read = (text) => call('intro_remix_read', ['string'], [text]).then(JSON.parse);

    const entry = (key, value) => (value === '' ? key + ':' : key + ': ' + value);
    // The remix file the fields make.
    function text() {
      const lines = closing.value.split(/\r?\n/);
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      const out = [entry('message', message.value)];
      for (const c of credits) out.push(entry('credits', c.value));
      for (const l of lines) out.push(entry('closing', l));
      if (picture) out.push(entry('picture-data', picture));
      return out.join('\n') + '\n';
    }

    function clearRefusals() {
      for (const r of Object.values(refusals)) r.textContent = '';
    }
    // The program's refusal beside the field it concerns; one of a file names it and the line.
    function refuse(refusal, fileName = null) {
      clearRefusals();
      const where = refusals[refusal.key] || refusals.file;
      const at = fileName === null ? '' : fileName + (refusal.line ? ':' + refusal.line : '') + ': ';
      where.textContent = at + refusal.what;
      status.remix.refusal = { key: refusal.key, what: where.textContent };
    }

    function fill(parts) {
      message.value = parts.message;
      credits[0].value = parts.credits[0];
      credits[1].value = parts.credits[1];
      closing.value = parts.closing.join('\n');
      picture = parts.picture;
      pictureName.textContent = picture ? 'a picture of your own, fitted' : '';
    }

    // The names the page gives the show: the remix's title where it has one.
    function entitle(title) {
      const name = title || originalTitle;
      document.title = name;
      startTitle.textContent = name;
      if (!lab) lineText.textContent = name + lineRest;
      status.remix.title = name;
    }

    // Reads the fields' remix; refused, nothing changes, and null.
    async function take() {
      const remixText = text();
      const parts = await read(remixText);
      if (parts.refusal) {
        refuse(parts.refusal);
        return null;
      }
      clearRefusals();
      status.remix.refusal = null;
      playing = remixText;
      status.remix.text = remixText;
      entitle(parts.title);
      return remixText;
    }

    // The address's fragment: the remix text, deflated, in base64 for addresses.
    async function squeeze(remixText) {
      const stream = new Blob([remixText]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
      let binary = '';
      for (const b of bytes) binary += String.fromCharCode(b);
      return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }
    async function unsqueeze(carried) {
      const binary = atob(carried.replace(/-/g, '+').replace(/_/g, '/'));
      const bytes = Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      return new Response(stream).text();
    }

    async function copyLink() {
      const remixText = await take();
      if (remixText === null) return;
      const link = location.origin + location.pathname + linkKey + (await squeeze(remixText));
      history.replaceState(null, '', link);
      status.remix.link = link;
      said.textContent = 'The link to your remix is in the address bar';
      if (navigator.clipboard) {
        navigator.clipboard.writeText(link).then(
          () => (said.textContent = 'Link copied: it carries the whole remix'),
          () => {},
        );
      }
    }

    async function save() {
      const remixText = await take();
      if (remixText === null) return;
      status.remix.saved = remixText;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([remixText], { type: 'text/plain' }));
      a.download = 'my-intro.remix';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
      said.textContent = 'Saved my-intro.remix: play it with velmoran --remix my-intro.remix';
    }

    // A remix text from a file or a link: its parts into the fields, played next.
    async function openText(remixText, name) {
      const parts = await read(remixText);
      if (parts.refusal) {
        refuse(parts.refusal, name);
        return false;
      }
      fill(parts);
      return (await take()) !== null;
    }

    async function open(file) {
      panel.open = true; // what it says, or why not, shows in the fields
      if (await openText(await file.text(), file.name)) said.textContent = 'Opened ' + file.name;
    }

    function isRemixFile(file) {
      return /\.(remix|txt)$/i.test(file.name) || file.type === 'text/plain';
    }
    function isPicture(file) {
      return /^image\//.test(file.type) || /\.(png|jpe?g|pcx)$/i.test(file.name);
    }

    // A picture fitted as the program fits one: a PCX through the remix's own reading, a PNG or
    // JPEG decoded by the browser, its pixels fitted by the program's code.
    async function choosePicture(file) {
      panel.open = true;
      let parts;
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes[0] === 10) {
        const tool = await instance();
        const at = tool._malloc(bytes.length);
        tool.HEAPU8.set(bytes, at);
        const made = tool.ccall('intro_pcx_for_show', 'string', ['number', 'number'], [at, bytes.length]);
        tool._free(at);
        if (made.startsWith('!')) {
          return refuse({ key: 'picture', what: "the picture '" + file.name + "' cannot be shown: " + made.slice(1) });
        }
        parts = { picture: made };
      } else {
        let bitmap;
        try {
          bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        } catch (e) {
          return refuse({ key: 'picture', what: "the picture '" + file.name + "' cannot be read by this browser" });
        }
        parts = await fitPixels(bitmap);
        bitmap.close();
        if (parts.what) return refuse({ key: 'picture', what: "the picture '" + file.name + "' cannot be shown: " + parts.what });
      }
      clearRefusals();
      picture = parts.picture;
      pictureName.textContent = file.name + ', fitted';
      status.remix.picture = picture;
    }

    async function fitPixels(bitmap) {
      const tool = await instance();
      const size = tool.ccall('intro_picture_size', 'string', ['number', 'number'], [bitmap.width, bitmap.height]);
      if (size) return { what: size };
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const g = canvas.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const rgba = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const at = tool._malloc(rgba.length);
      tool.HEAPU8.set(rgba, at);
      const fitted = tool.ccall('intro_fit_picture', 'string', ['number', 'number', 'number'], [at, bitmap.width, bitmap.height]);
      tool._free(at);
      return { picture: fitted };
    }

    function reset() {
      fill({ message: defaults.message, credits: defaults.credits, closing: defaults.closing, picture: '' });
      clearRefusals();
      playing = '';
      status.remix.text = '';
      entitle('');
      if (location.hash.startsWith(linkKey)) history.replaceState(null, '', location.pathname + location.search);
    }

    let defaults = null;
    status.remix = { text: '', link: '', saved: '', picture: '', refusal: null, title: originalTitle, ready: false };
    // The fields start with the original's parts, or with the remix the address carries.
    const ready = read('').then(async (original) => {
      defaults = original;
      fill(original);
      if (location.hash.startsWith(linkKey)) {
        let carried = null;
        try {
          carried = await unsqueeze(location.hash.slice(linkKey.length));
        } catch (e) {
          refuse({ key: 'file', what: 'the address carries no remix that can be read' });
        }
        if (carried !== null && (await openText(carried, 'the address\'s remix'))) panel.open = true;
      }
      status.remix.ready = true;
    });

    byId('remix-play').addEventListener('click', async () => {
      if ((await take()) !== null) run();
    });
    byId('remix-link').addEventListener('click', () => copyLink());
    byId('remix-save').addEventListener('click', () => save());
    byId('remix-open').addEventListener('click', () => remixFile.click());
    byId('remix-reset').addEventListener('click', () => reset());
    byId('remix-picture-choose').addEventListener('click', () => pictureFile.click());
    byId('remix-picture-original').addEventListener('click', () => {
      picture = '';
      pictureName.textContent = '';
      status.remix.picture = '';
    });
    pictureFile.addEventListener('change', () => {
      if (pictureFile.files.length > 0) choosePicture(pictureFile.files[0]);
      pictureFile.value = '';
    });
    remixFile.addEventListener('change', () => {
      if (remixFile.files.length > 0) open(remixFile.files[0]);
      remixFile.value = '';
    });

    return { active: () => playing, ready, open, isRemixFile, isPicture, choosePicture };
  })();

  // Keys, clicks and taps.
  const notKeystrokes = new Set([
    'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock', 'ScrollLock',
    'Fn', 'FnLock', 'Hyper', 'Super', 'Dead', 'Unidentified', 'Tab',
  ]);
  // Tab moves between the controls, and Enter or Space works the one it is on: none of them
  // is a key of the show.
  const onControl = (e) =>
    e.key === 'Tab' ||
    ((e.target instanceof HTMLButtonElement || e.target instanceof HTMLInputElement) &&
      (e.key === 'Enter' || e.key === ' '));
  // A click or tap on a control or the line is the control's, not the show's.
  const onLine = (e) =>
    e.target instanceof Element && e.target.closest('button, label, input, #line') !== null;

  window.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (onControl(e)) return;
    if (lab) {
      labKey(e);
      return;
    }
    // With a soundtrack, M mutes it, and is no key of the show.
    if (status.music && (e.key === 'm' || e.key === 'M') && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      if (!e.repeat) soundtrack.toggleMute();
      return;
    }
    if (status.state === 'ready' && !lessMotion.matches && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      run();
      return;
    }
    if (status.state !== 'playing' || e.repeat || notKeystrokes.has(e.key)) return;
    // Browser shortcuts (with Ctrl, Alt or Meta) still count, but keep working.
    if (!e.ctrlKey && !e.altKey && !e.metaKey) e.preventDefault();
    status.keys++;
  });

  // The lab's keys, as the program's table of keys has them (intro/pc/keys.cpp), read once
  // from the first run: the code of each by the table's name for it (a button's data-key) and
  // by the browser's (KeyboardEvent.key, letters in lower case, after Ctrl+ and Shift+).
  let labKeys = null;
  function readLabKeys(instance) {
    if (labKeys) return;
    labKeys = { byName: new Map(), byKey: new Map() };
    for (const line of instance.ccall('intro_lab_keys', 'string', [], []).split('\n')) {
      if (!line) continue;
      const [code, name, key] = line.split('\t');
      labKeys.byName.set(name, Number(code));
      labKeys.byKey.set(key, Number(code));
    }
    for (const b of labPanel.querySelectorAll('button[data-key]'))
      if (!labKeys.byName.has(b.dataset.key)) console.error(`the lab has no key ${b.dataset.key}`);
  }

  // The lab's keys, as the window's lab has them.
  function labKey(e) {
    if (status.state !== 'playing' || !labKeys || e.altKey || e.metaKey) return;
    if (!e.ctrlKey && (e.key === 'g' || e.key === 'G')) {
      e.preventDefault();
      savePicture();
      return;
    }
    if (!e.ctrlKey && (e.key === 'f' || e.key === 'F')) {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    // With Ctrl only the table's Ctrl+ keys (Alt+arrows and the rest with Ctrl are the
    // browser's); with Shift the table's Shift+ key where it has one, else the key alone.
    const code = e.ctrlKey
      ? labKeys.byKey.get('Ctrl+' + key)
      : ((e.shiftKey ? labKeys.byKey.get('Shift+' + key) : undefined) ?? labKeys.byKey.get(key));
    if (code === undefined) return;
    e.preventDefault();
    labCommand(code);
  }

  function labCommand(code) {
    labQueue.push(code);
  }

  // The lab's animated picture: A to B where both are marked, else the scene shown (the frame
  // alone between scenes), made by a run of its own on a fresh instance of the program into a
  // GIF of the frames and delays the program's --video writes for that range, then saved. Its
  // progress shows beside the button.
  const saveGif = document.getElementById('save-gif');
  const pictureProgress = document.getElementById('picture-progress');
  async function savePicture() {
    if (status.picture === 'making') return;
    status.picture = 'making';
    saveGif.disabled = true;
    pictureProgress.textContent = 'GIF: 0%';
    const number = Number(timeline.value);
    const { a, b } = status.lab.marks;
    const place = a > 0 && b > 0 ? `${Math.min(a, b)}-${Math.max(a, b)}`
      : (status.lab.at || String(number)).replace(':', '-');
    try {
      const [compiled, bytes] = await Promise.all([program, picture]);
      const gif = await new Promise((resolve, reject) => {
        const pictureHost = {
          pictureProgress(done, total) {
            pictureProgress.textContent = `GIF: ${Math.floor((100 * done) / total)}%`;
          },
          pictureDone(heap, at, size) {
            resolve(heap.slice(at, at + size));
          },
        };
        createIntro({
          page: pictureHost,
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(compiled, imports)
              .then((i) => receive(i, compiled))
              .catch(reject);
            return {};
          },
          preRun: [
            (module) => {
              module.FS.init(null, () => {}, () => {}); // the closing text is not this run's
              if (bytes) module.FS.writeFile('intro.pcx', bytes);
            },
          ],
        })
          .then((instance) =>
            instance.ccall('intro_gif', 'number', ['number', 'number', 'number', 'number', 'string'],
              [number, a, b, status.gentle ? 1 : 0, maker.active()], { async: true }))
          .then((exit) => reject(new Error('no picture (status ' + exit + ')')), reject);
      });
      status.pictureBytes = gif.length;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([gif], { type: 'image/gif' }));
      link.download = `velmoran-${place}.gif`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      pictureProgress.textContent = `GIF: ${(gif.length / 1e6).toFixed(1)} MB saved`;
    } catch (e) {
      console.error(e);
      pictureProgress.textContent = 'GIF: ' + (e && e.message ? e.message : e);
    }
    status.picture = 'saved';
    saveGif.disabled = false;
  }

  const pin = document.getElementById('lab-pin');
  function placePin() {
    const p = lab ? status.lab.pinned : null;
    pin.hidden = !p;
    if (!p) return;
    const r = canvas.getBoundingClientRect();
    const s = stage.getBoundingClientRect();
    const cell = r.width / screenWidth;
    Object.assign(pin.style, {
      left: r.left - s.left + (p.x - 1) * cell + 'px', top: r.top - s.top + (p.y - 1) * (r.height / screenHeight) + 'px',
      width: 3 * cell + 'px', height: 3 * (r.height / screenHeight) + 'px',
    });
  }
  window.addEventListener('resize', placePin);

  // The timeline: every move of its thumb seeks, the newest place only.
  let scrubbing = false;
  function scrubTo(n) {
    for (let i = labQueue.length - 1; i >= 0; i--) if (labQueue[i] >= labTo) labQueue.splice(i, 1);
    labQueue.push(labTo + n);
  }

  if (lab) {
    labPanel.hidden = false;
    document.body.classList.add('lab');
    saveGif.addEventListener('click', () => savePicture());
    // A button presses its key.
    for (const b of labPanel.querySelectorAll('button[data-key]'))
      b.addEventListener('click', () => {
        if (labKeys && labKeys.byName.has(b.dataset.key)) labCommand(labKeys.byName.get(b.dataset.key));
      });
    timeline.addEventListener('input', () => scrubTo(Number(timeline.value)));
    timeline.addEventListener('change', () => scrubTo(Number(timeline.value)));
    timeline.addEventListener('pointerdown', () => (scrubbing = true));
    window.addEventListener('pointerup', () => (scrubbing = false));
    // Marks for the scenes' starts, and their names under them.
    const marks = document.getElementById('scene-marks');
    const names = document.getElementById('scene-names');
    sceneStarts.forEach((first, i) => {
      const option = document.createElement('option');
      option.value = String(first);
      option.label = String(i + 1);
      marks.appendChild(option);
      const name = document.createElement('span');
      name.textContent = String(i + 1);
      name.style.left = ((first - 1) / 794) * 100 + '%';
      names.appendChild(name);
    });
    const pixel = (e) => {
      const r = canvas.getBoundingClientRect();
      const x = Math.floor(((e.clientX - r.left) / r.width) * screenWidth);
      const y = Math.floor(((e.clientY - r.top) / r.height) * screenHeight);
      return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight ? y * screenWidth + x : null;
    };
    canvas.addEventListener('mousemove', (e) => {
      const at = pixel(e);
      labQueue.push(at === null ? labPointerOff : labPointer + at);
    });
    canvas.addEventListener('mouseleave', () => labQueue.push(labPointerOff));
    line.querySelector('span').textContent =
      '-=VELMORAN=-, the lab: the show paused, stepped and seeked. H: the keys; Esc leaves.';
    canvas.addEventListener('click', (e) => {
      const at = pixel(e); // a tap has no pointer before it
      if (at !== null) labQueue.push(labPointer + at);
      labQueue.push(labClick);
    });
  }

  stage.addEventListener('click', (e) => {
    if (onLine(e)) return;
    if (lab) return; // the lab's clicks pin a pixel
    if (status.state === 'ready' && !lessMotion.matches) {
      run();
      return;
    }
    if (status.state !== 'playing') return;
    if (pendingClick !== null) {
      clearTimeout(pendingClick); // the second click of a double click
      pendingClick = null;
      return;
    }
    pendingClick = setTimeout(() => {
      pendingClick = null;
      if (status.state === 'playing') status.keys++;
    }, doubleClickMs);
  });

  stage.addEventListener('dblclick', (e) => {
    if (onLine(e)) return;
    // Also the double click whose first click started the show: its second click is no key.
    if (pendingClick !== null) clearTimeout(pendingClick);
    pendingClick = null;
    toggleFullscreen();
  });

  // After the lab was left, again is the show itself, on the page's plain address.
  again.addEventListener('click', () => (leftLab ? location.assign(location.pathname) : run()));
  play.addEventListener('click', () => run());
  fullButton.addEventListener('click', () => toggleFullscreen());
  musicButton.addEventListener('click', () => musicInput.click());
  musicInput.addEventListener('change', () => {
    if (musicInput.files.length > 0) soundtrack.choose(musicInput.files[0]);
    musicInput.value = ''; // the same file again is a choice again
  });
  // A file dropped anywhere on the page is the soundtrack too, and is not opened in its place.
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  // A remix file opens as one, a picture becomes the remix's.
  window.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer.files.length === 0) return;
    const file = e.dataTransfer.files[0];
    if (maker.isRemixFile(file)) maker.open(file);
    else if (maker.isPicture(file)) maker.choosePicture(file);
    else soundtrack.choose(file);
  });

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    if (!request) return;
    const result = request.call(stage);
    if (result && result.catch) result.catch(() => {}); // refused: the page stays as it is
  }

  if (!(stage.requestFullscreen || stage.webkitRequestFullscreen)) fullButton.style.display = 'none';

  // Full screen shows the stage alone, so the line with its button goes into it, over its
  // corner; on a phone on its side it goes over the corner too, and the screen takes the height.
  function placeLine() {
    const full = fullscreenElement() === stage;
    if (full !== (line.parentElement === stage)) {
      const focused = document.activeElement; // moving an element takes its focus away
      (full ? stage : document.body).insertBefore(line, full ? null : stage.nextSibling);
      if (focused && line.contains(focused)) focused.focus();
    }
    const sideways = window.innerWidth > window.innerHeight && window.innerHeight < 500;
    document.body.classList.toggle('overlay', sideways && !full);
  }
  document.addEventListener('fullscreenchange', placeLine);
  document.addEventListener('webkitfullscreenchange', placeLine);
  window.addEventListener('resize', placeLine);
  placeLine();

  // The screen and the text screen fill the largest 4:3 box that fits the stage.
  function layout() {
    const w = stage.clientWidth;
    const h = stage.clientHeight;
    const boxW = Math.min(w, (h * 4) / 3);
    const boxH = (boxW * 3) / 4;
    const left = (w - boxW) / 2;
    const top = (h - boxH) / 2;
    for (const el of [canvas, textScreen, startScreen]) {
      Object.assign(el.style, {
        left: left + 'px', top: top + 'px', width: boxW + 'px', height: boxH + 'px',
      });
    }
    // 80 columns and 25 rows of the monospace font in the box.
    const measure = document.createElement('canvas').getContext('2d');
    measure.font = '100px monospace';
    const advance = measure.measureText('M').width / 100 || 0.6;
    const size = Math.min(boxH / textRows, boxW / textColumns / advance);
    if (size >= smallestText) {
      textScreen.style.fontSize = size + 'px';
      textScreen.style.lineHeight = boxH / textRows + 'px';
      textScreen.style.whiteSpace = 'pre-wrap';
      textScreen.style.padding = '0';
    } else {
      // Too small to read (a phone upright): the whole stage, 40 columns, lines wrapped.
      const narrow = Math.min(20, Math.max(smallestText, w / 40 / advance));
      Object.assign(textScreen.style, {
        left: '0px', top: '0px', width: w + 'px', height: h + 'px', padding: '1em',
        fontSize: narrow + 'px', lineHeight: '1.3', whiteSpace: 'pre-wrap',
      });
    }
    startScreen.style.fontSize = Math.max(size * 1.5, 12) + 'px';
    again.style.fontSize = Math.max(size, 16) + 'px';
    again.style.right = left + boxW * 0.02 + 'px';
    again.style.bottom = top + boxH * 0.04 + 'px';
  }

  new ResizeObserver(layout).observe(stage);
  layout();
  // The lab opens paused, no motion before the viewer asks for it, on the remix the address
  // carries, if it carries one.
  if (lab) maker.ready.then(() => run());
})();
