// The gallery: every catalogue row animating on two pictures, a detail view
// with the host's motion controls, the equivalent command line, a WebM clip,
// and the speed of each row in this browser. The module is the library
// compiled to WebAssembly; nothing here knows the list of transitions.
'use strict';

(() => {
  const GRID_W = 256, GRID_H = 144;  // the grid's frame size
  const GRID_SECONDS = 2, GRID_HOLD = 0.6;

  // A module with one SIMD instruction: validates only where WASM SIMD runs.
  const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
                                     0, 65, 0, 253, 15, 253, 98, 11]);
  const hasSimd = () => { try { return WebAssembly.validate(SIMD_PROBE); } catch (e) { return false; } };

  const loaded = {};
  function loadScript(name) {
    if (!loaded[name]) {
      loaded[name] = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = name + '.js';
        s.onload = () => resolve(window[name]);
        s.onerror = () => reject(new Error('cannot load ' + s.src));
        document.head.appendChild(s);
      });
    }
    return loaded[name];
  }

  // One instance of the module: its own memory, stage and pictures.
  class Engine {
    constructor(m, name) {
      this.m = m;
      this.name = name;
      this.width = 0;
      this.height = 0;
    }
    static async create(name) {
      const factory = await loadScript(name);
      return new Engine(await factory(), name);
    }
    str(ptr) { return this.m.UTF8ToString(ptr); }
    rows() {
      const rows = [];
      for (let i = 0; i < this.m._erasefx_count(); ++i)
        rows.push({row: i, name: this.str(this.m._erasefx_name(i)), text: this.str(this.m._erasefx_description(i)),
                   flag: this.m._erasefx_flag(i)});
      return rows;
    }
    easings() {
      const names = [];
      for (let i = 0; i < this.m._web_easing_count(); ++i) names.push(this.str(this.m._web_easing_name(i)));
      return names;
    }
    resize(w, h) {
      this.width = w;
      this.height = h;
      this.m._web_resize(w, h);
    }
    placeFit(srcW, srcH, dstW, dstH, fit) {
      const ptr = this.m.ccall('web_place_fit', 'number', ['number', 'number', 'number', 'number', 'string'],
                               [srcW, srcH, dstW, dstH, fit]);
      if (!ptr) throw new Error(this.str(this.m._web_error()));
      const v = new Int32Array(this.m.HEAPU8.buffer, ptr, 8);
      return {srcX: v[0], srcY: v[1], srcW: v[2], srcH: v[3], dstX: v[4], dstY: v[5], dstW: v[6], dstH: v[7]};
    }
    setPicture(which, rgba) {
      const ptr = this.m._web_scratch(rgba.length);
      this.m.HEAPU8.set(rgba, ptr);
      this.m._web_set_picture(which);
    }
    resetPicture(which) { this.m._web_reset_picture(which); }
    // Empty when the names parse, the reason otherwise.
    setMotion(ease, reverse, mirror) {
      const ok = this.m.ccall('web_set_motion', 'number', ['string', 'number', 'string'], [ease, reverse ? 1 : 0, mirror]);
      return ok ? '' : this.str(this.m._web_error());
    }
    render(row, t, duration) {
      const ptr = this.m._web_render(row, t, duration);
      return new Uint8ClampedArray(this.m.HEAPU8.buffer, ptr, this.width * this.height * 4);
    }
    draw(ctx, row, t, duration) {
      ctx.putImageData(new ImageData(this.render(row, t, duration), this.width, this.height), 0, 0);
    }
    // One plane of A (0), B (1), A and B at 4:4:4 (2, 3) or the last frame (4).
    plane(which, p) {
      const full = this.m._web_plane_layout(which) === 1 || p === 0;
      const w = full ? this.width : (this.width + 1) >> 1, h = full ? this.height : (this.height + 1) >> 1;
      const pitch = this.m._web_plane_pitch(which, p), ptr = this.m._web_plane(which, p);
      const out = new Uint8Array(w * h);
      for (let r = 0; r < h; ++r) out.set(this.m.HEAPU8.subarray(ptr + r * pitch, ptr + r * pitch + w), r * w);
      return {width: w, height: h, bytes: out};
    }
    check(row, w, h, t, ease, reverse, mirror, seed) {
      return this.m.ccall('web_check', 'string',
                          ['number', 'number', 'number', 'number', 'string', 'number', 'string', 'number'],
                          [row, w, h, t, ease, reverse ? 1 : 0, mirror, seed]);
    }
    fps(row, w, h, seconds) { return this.m._web_fps(row, w, h, seconds); }
  }

  const $ = (id) => document.getElementById(id);
  const state = {
    rows: [],
    pictures: [null, null],  // {source, width, height, name} or null for the built-in one
    current: 0,
    playing: false,
    t: 0.5,
  };
  let grid, detail;

  // ------------------------------------------------------------- pictures

  // A picture placed in a w x h frame as the host core says, scaled by the canvas.
  function fitted(engine, pic, w, h) {
    const p = engine.placeFit(pic.width, pic.height, w, h, $('fit').value);
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d', {willReadFrequently: true});
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w, h);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(pic.source, p.srcX, p.srcY, p.srcW, p.srcH, p.dstX, p.dstY, p.dstW, p.dstH);
    return ctx.getImageData(0, 0, w, h).data;
  }

  function applyPictures(engine) {
    for (let which = 0; which < 2; ++which) {
      const pic = state.pictures[which];
      if (pic) engine.setPicture(which, fitted(engine, pic, engine.width, engine.height));
      else engine.resetPicture(which);
    }
  }

  // An image file, or the first frame of a video file.
  function readPicture(file) {
    const url = URL.createObjectURL(file);
    if (file.type.startsWith('video/')) {
      return new Promise((resolve, reject) => {
        const v = document.createElement('video');
        v.muted = true;
        v.preload = 'auto';
        v.onloadeddata = () => { v.currentTime = 0; };
        v.onseeked = () => resolve({source: v, width: v.videoWidth, height: v.videoHeight, name: file.name});
        v.onerror = () => reject(new Error('cannot decode the video ' + file.name));
        v.src = url;
      });
    }
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve({source: img, width: img.naturalWidth, height: img.naturalHeight, name: file.name});
      img.onerror = () => reject(new Error('cannot decode the picture ' + file.name));
      img.src = url;
    });
  }

  async function usePicture(which, file) {
    try {
      state.pictures[which] = await readPicture(file);
      document.querySelectorAll('.drop')[which].querySelector('.what').textContent = file.name;
      applyPictures(grid);
      applyPictures(detail);
      showDetailFrame();
      status(`picture ${which ? 'B' : 'A'}: ${file.name}`);
    } catch (e) {
      status(e.message);
    }
  }

  function setupDrops() {
    document.querySelectorAll('.drop').forEach((zone) => {
      const which = Number(zone.dataset.which);
      zone.addEventListener('dragover', (e) => { e.preventDefault(); zone.classList.add('over'); });
      zone.addEventListener('dragleave', () => zone.classList.remove('over'));
      zone.addEventListener('drop', (e) => {
        e.preventDefault();
        zone.classList.remove('over');
        const files = [...e.dataTransfer.files];
        // Two files dropped on either zone: A and B in order.
        if (files.length >= 2) files.slice(0, 2).forEach((f, i) => usePicture(i, f));
        else if (files.length === 1) usePicture(which, files[0]);
      });
      zone.querySelector('input').addEventListener('change', (e) => {
        if (e.target.files.length) usePicture(which, e.target.files[0]);
      });
      zone.querySelector('.reset').addEventListener('click', () => {
        state.pictures[which] = null;
        zone.querySelector('.what').textContent = `built-in ${which ? 'B' : 'A'}`;
        applyPictures(grid);
        applyPictures(detail);
        showDetailFrame();
      });
    });
  }

  // ----------------------------------------------------------------- grid

  function buildGrid() {
    const section = $('grid');
    for (const r of state.rows) {
      const card = document.createElement('div');
      card.className = 'card';
      card.dataset.row = r.row;
      const canvas = document.createElement('canvas');
      canvas.width = GRID_W;
      canvas.height = GRID_H;
      const name = document.createElement('div');
      name.className = 'name';
      name.textContent = `${r.row} ${r.name}`;
      const text = document.createElement('div');
      text.className = 'text';
      text.textContent = r.text;
      card.append(canvas, name, text);
      card.addEventListener('click', () => openDetail(r.row));
      section.appendChild(card);
      r.ctx = canvas.getContext('2d');
    }
  }

  let gridStart = performance.now();
  let gridHeld = null;  // a time fraction to show still, or null to animate
  function drawGrid(t) {
    for (const r of state.rows) grid.draw(r.ctx, r.row, t, GRID_SECONDS);
  }
  function gridFrame(now) {
    const cycle = GRID_SECONDS + GRID_HOLD;
    const s = ((now - gridStart) / 1000) % cycle;
    drawGrid(gridHeld === null ? Math.min(1, s / GRID_SECONDS) : gridHeld);
    requestAnimationFrame(gridFrame);
  }

  // --------------------------------------------------------------- detail

  // Up to 1920 x 1080; any size from 1 x 1, odd ones too.
  function frameSize() {
    const clamp = (v, hi) => Math.min(hi, Math.max(1, Math.round(Number(v)) || 1));
    if ($('size').value === 'custom') return {w: clamp($('custom-w').value, 1920), h: clamp($('custom-h').value, 1080)};
    const [w, h] = $('size').value.split('x').map(Number);
    return {w, h};
  }

  function easeName() {
    if ($('ease').value !== 'cubic-bezier') return $('ease').value;
    const v = [...$('bezier').querySelectorAll('input')].map((i) => Number(i.value));
    return `cubic-bezier(${v.join(',')})`;
  }

  function duration() {
    const d = Number($('duration').value);
    return d > 0 ? d : 2;
  }

  function applyMotion() {
    $('bezier').hidden = $('ease').value !== 'cubic-bezier';
    const err = detail.setMotion(easeName(), $('reverse').checked, $('mirror').value);
    $('motion-error').textContent = err;
    showDetailFrame();
  }

  function showDetailFrame() {
    if ($('detail').hidden) return;
    const view = $('view');
    detail.draw(view.getContext('2d'), state.current, state.t, duration());
    $('position').value = state.t;
    $('position-value').textContent = state.t.toFixed(3);
    $('command').textContent = commandLines().join('\n');
  }

  function resizeDetail() {
    const {w, h} = frameSize();
    detail.resize(w, h);
    $('view').width = w;
    $('view').height = h;
    applyPictures(detail);
    showDetailFrame();
  }

  function openDetail(row) {
    state.current = row;
    const r = state.rows[row];
    $('detail-name').textContent = `${r.row} ${r.name}`;
    $('detail-text').textContent = r.text;
    $('detail').hidden = false;
    showDetailFrame();
    window.scrollTo(0, 0);
  }

  // A word for a POSIX shell: quoted unless it is plain.
  function shellWord(s) {
    s = String(s);
    return /^[A-Za-z0-9_./:=@%+-]+$/.test(s) ? s : `'${s.replace(/'/g, `'\\''`)}'`;
  }

  // The same frame and clip from the command line.
  function options() {
    const {w, h} = frameSize();
    const o = [state.rows[state.current].name];
    if (state.pictures[0]) o.push('--from', state.pictures[0].name);
    if (state.pictures[1]) o.push('--to', state.pictures[1].name);
    o.push('--size', `${w}x${h}`, '--duration', String(duration()));
    // Stretching is what the CLI does to a picture of another shape by default.
    if ((state.pictures[0] || state.pictures[1]) && $('fit').value !== 'stretch') o.push('--fit', $('fit').value);
    if (easeName() !== 'linear') o.push('--ease', easeName());
    if ($('reverse').checked) o.push('--reverse');
    if ($('mirror').value !== 'none') o.push('--mirror', $('mirror').value);
    return o;
  }

  function commandLines() {
    const o = options();
    const name = state.rows[state.current].name;
    const lines = [
      ['erasefx', 'render', ...o, '-o', `${name}.mp4`],
      ['erasefx', 'render', ...o, '--at', String(state.t), '-o', `${name}.png`],
    ];
    // Two videos: the join of the whole clips, with the transition at the cut.
    const [a, b] = state.pictures;
    if (a && b && a.source instanceof HTMLVideoElement && b.source instanceof HTMLVideoElement) {
      const rest = o.slice(1).filter((w, i, all) => w !== '--from' && w !== '--to' &&
                                                  all[i - 1] !== '--from' && all[i - 1] !== '--to');
      lines.push(['erasefx', 'join', a.name, b.name, '--transition', name, ...rest, '-o', `${name}-join.mp4`]);
    }
    return lines.map((l) => l.map(shellWord).join(' '));
  }

  let last = 0;
  function playFrame(now) {
    if (!state.playing) return;
    const dt = last ? (now - last) / 1000 : 0;
    last = now;
    state.t += dt / duration();
    if (state.t > 1) state.t = 0;
    showDetailFrame();
    requestAnimationFrame(playFrame);
  }

  function setPlaying(on) {
    state.playing = on;
    $('play').textContent = on ? 'Pause' : 'Play';
    last = 0;
    if (on) requestAnimationFrame(playFrame);
  }

  // The transition played once in real time into a WebM file.
  function recordClip() {
    const view = $('view');
    const stream = view.captureStream(30);
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'].find((t) => MediaRecorder.isTypeSupported(t));
    const rec = new MediaRecorder(stream, type ? {mimeType: type} : undefined);
    const chunks = [];
    rec.ondataavailable = (e) => { if (e.data.size) chunks.push(e.data); };
    rec.onstop = () => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob(chunks, {type: 'video/webm'}));
      a.download = `${state.rows[state.current].name}.webm`;
      a.click();
      $('record').disabled = false;
      status('clip recorded');
    };
    setPlaying(false);
    $('record').disabled = true;
    state.t = 0;
    showDetailFrame();
    rec.start();
    const start = performance.now();
    const step = (now) => {
      state.t = Math.min(1, (now - start) / 1000 / duration());
      showDetailFrame();
      if (state.t < 1) requestAnimationFrame(step);
      else setTimeout(() => rec.stop(), 200);  // the last frame held a moment
    };
    requestAnimationFrame(step);
  }

  function setupDetail() {
    const ease = $('ease');
    for (const n of [...detail.easings(), 'cubic-bezier']) {
      const o = document.createElement('option');
      o.value = o.textContent = n;
      ease.appendChild(o);
    }
    $('position').addEventListener('input', (e) => { state.t = Number(e.target.value); showDetailFrame(); });
    $('play').addEventListener('click', () => setPlaying(!state.playing));
    for (const id of ['ease', 'reverse', 'mirror', 'duration']) $(id).addEventListener('input', applyMotion);
    $('bezier').querySelectorAll('input').forEach((i) => i.addEventListener('input', applyMotion));
    $('size').addEventListener('input', () => {
      $('custom-size').hidden = $('size').value !== 'custom';
      resizeDetail();
    });
    for (const id of ['custom-w', 'custom-h']) $(id).addEventListener('change', resizeDetail);
    $('fit').addEventListener('input', () => { applyPictures(grid); applyPictures(detail); showDetailFrame(); });
    $('copy').addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(commandLines().join('\n'));
        status('command line copied');
      } catch (e) {
        status('select the command line to copy it');
      }
    });
    $('record').addEventListener('click', recordClip);
    $('back').addEventListener('click', () => { setPlaying(false); $('detail').hidden = true; });
  }

  // ---------------------------------------------------------------- speed

  async function measure(seconds = 0.25) {
    const body = $('fps').querySelector('tbody');
    body.textContent = '';
    const sizes = [[1280, 720], [1920, 1080]];
    const results = [];
    for (const r of state.rows) {
      const tr = document.createElement('tr');
      const cells = [r.name];
      const fps = sizes.map(([w, h]) => detail.fps(r.row, w, h, seconds));
      results.push({name: r.name, fps720: fps[0], fps1080: fps[1]});
      for (const f of fps) cells.push(f.toFixed(0));
      for (const c of cells) {
        const td = document.createElement('td');
        td.textContent = c;
        tr.appendChild(td);
      }
      body.appendChild(tr);
      await new Promise((r) => setTimeout(r, 0));  // let the table draw
    }
    status(`measured with ${detail.name}`);
    return results;
  }

  // ---------------------------------------------------------------- start

  function status(text) { $('status').textContent = text; }

  async function start() {
    const t0 = performance.now();
    // ?module=erasefx_web picks the plain module where SIMD would run.
    const asked = new URLSearchParams(location.search).get('module');
    const name = asked === 'erasefx_web' || !hasSimd() ? 'erasefx_web' : 'erasefx_web_simd';
    [grid, detail] = await Promise.all([Engine.create(name), Engine.create(name)]);
    state.rows = grid.rows();
    grid.resize(GRID_W, GRID_H);
    setupDrops();
    buildGrid();
    setupDetail();
    resizeDetail();
    applyMotion();
    $('measure').addEventListener('click', () => measure());
    requestAnimationFrame(gridFrame);
    const ms = performance.now() - t0;
    status(`${state.rows.length} transitions, ${name}, ready in ${ms.toFixed(0)} ms`);
    return {module: name, ms};
  }

  // For the page's tests and for scripting from the console.
  window.gallery = {
    ready: start(),
    Engine,
    state,
    engines: () => ({grid, detail}),
    openDetail,
    setPosition: (t) => { state.t = t; showDetailFrame(); },
    holdGrid: (t) => { gridHeld = t; if (t !== null) drawGrid(t); },
    commandLines,
    options,
    measure,
  };
})();
