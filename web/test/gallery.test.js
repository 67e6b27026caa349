// The gallery page in headless Chromium, opened from file:// as a user would:
// no console errors, every row's planes equal to the native build's (plain
// and SIMD modules), the grid moving, two dropped pictures rendered as the
// command line renders them, the copied command line accepted by the CLI, a
// WebM clip, screenshots for the README, and the speed table.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '../..');
const site = path.join(root, 'build/wasm/gallery');
const webcheck = path.join(root, 'build/native/web/erasefx_webcheck');
const cli = process.env.ERASEFX_CLI || path.join(root, 'build/native/tools/erasefx');
// Screenshots go to build/web; ERASEFX_SCREENSHOT_DIR=docs refreshes the README's.
const shots = path.resolve(root, process.env.ERASEFX_SCREENSHOT_DIR || 'build/web');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'erasefx-gallery-'));

function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'])
    if (fs.existsSync(p)) return p;
  throw new Error('no Chromium found: install chromium-headless-shell (scripts/deps.sh)');
}

const results = [];
async function step(name, fn) {
  const t0 = Date.now();
  try {
    await fn();
    results.push([name, 'ok', Date.now() - t0]);
    console.log(`ok    ${name} (${Date.now() - t0} ms)`);
  } catch (e) {
    results.push([name, 'FAIL', Date.now() - t0]);
    console.log(`FAIL  ${name}\n${e.stack || e}`);
  }
}

// ------------------------------------------------------------------ cases

// Sizes with odd widths and heights, the smallest frames and an HD one.
const SIZES = [[1, 1], [2, 3], [37, 23], [64, 36], [321, 179], [640, 360], [1280, 720]];
const POSITIONS = [0, 0.013, 0.25, 0.5, 0.77, 0.999, 1];
// Motions over a smaller set of sizes: ease, reverse and mirror change the call.
const MOTIONS = [
  ['ease-in-out', 1, 'none'],
  ['ease-out-cubic', 0, 'h'],
  ['cubic-bezier(0.3,-0.4,0.7,1.4)', 1, 'v'],
];

function checkCases(rows) {
  const cases = [];
  for (let row = 0; row < rows; ++row) {
    SIZES.forEach(([w, h], i) => {
      for (const t of POSITIONS) cases.push([row, w, h, t, 'linear', 0, 'none', 1000 * row + i]);
    });
    for (const [ease, rev, mirror] of MOTIONS)
      for (const [w, h] of [[37, 23], [320, 181]])
        for (const t of [0.3, 0.6]) cases.push([row, w, h, t, ease, rev, mirror, 77 + row]);
  }
  return cases;
}

// -------------------------------------------------------------------- Y4M

function writeY4m(file, width, height, layout, planes) {
  const header = `YUV4MPEG2 W${width} H${height} F25:1 Ip A1:1 C${layout === 444 ? '444' : '420jpeg'}\nFRAME\n`;
  fs.writeFileSync(file, Buffer.concat([Buffer.from(header), ...planes.map((p) => Buffer.from(p.bytes))]));
}

function readY4mFrame(file, width, height, layout) {
  const data = fs.readFileSync(file);
  const frame = data.indexOf('FRAME\n') + 6;
  const cw = layout === 444 ? width : (width + 1) >> 1, ch = layout === 444 ? height : (height + 1) >> 1;
  const sizes = [width * height, cw * ch, cw * ch];
  const planes = [];
  let at = frame;
  for (const n of sizes) {
    planes.push(data.subarray(at, at + n));
    at += n;
  }
  return planes;
}

// Splits a POSIX shell line of plain and single-quoted words.
function shellWords(line) {
  const words = [];
  const re = /'((?:[^']|'\\'')*)'|(\S+)/g;
  let m;
  while ((m = re.exec(line))) words.push(m[1] !== undefined ? m[1].replace(/'\\''/g, "'") : m[2]);
  return words;
}

// ------------------------------------------------------------------- main

(async () => {
  for (const f of [path.join(site, 'index.html'), webcheck, cli])
    if (!fs.existsSync(f)) throw new Error(`missing ${f}: build the wasm and native presets first`);

  fs.mkdirSync(shots, {recursive: true});
  const args = ['--headless', '--disable-gpu', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: browserPath(), headless: true, args,
                                          defaultViewport: {width: 1280, height: 900}});
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));

  let load;
  await step('page loads from file:// without console errors', async () => {
    const t0 = Date.now();
    await page.goto('file://' + path.join(site, 'index.html'), {waitUntil: 'load'});
    load = await page.evaluate(() => window.gallery.ready);
    load.wall = Date.now() - t0;
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /ready/);
    const cards = await page.$$eval('.card', (c) => c.length);
    const count = Number(execFileSync(webcheck, ['--fps', '2x2', '0']).toString().trim().split('\n').length);
    assert.equal(cards, count, 'one card per catalogue row');
    assert.deepEqual(problems, []);
  });

  await step('every row, plain and SIMD modules, equals the native build', async () => {
    const rows = await page.evaluate(() => window.gallery.state.rows.length);
    const cases = checkCases(rows);
    const native = execFileSync(webcheck, {input: cases.map((c) => c.join(' ')).join('\n') + '\n',
                                           maxBuffer: 64 << 20}).toString().trim().split('\n');
    assert.equal(native.length, cases.length);
    for (const module of ['erasefx_web', 'erasefx_web_simd']) {
      const got = await page.evaluate(async (module, cases) => {
        const e = await window.gallery.Engine.create(module);
        return cases.map((c) => e.check(...c));
      }, module, cases);
      const bad = cases.filter((c, i) => got[i] !== native[i]);
      assert.deepEqual(bad.slice(0, 10), [], `${module}: ${bad.length} of ${cases.length} cases differ`);
      // Every case hashed something: no empty answers.
      assert.ok(got.every((s) => /^([0-9a-f]{16} ){3}[0-9a-f]{16}$/.test(s)));
    }
    console.log(`      ${cases.length} cases x 2 modules, ${rows} rows`);
  });

  await step('the grid animates', async () => {
    const grid = await page.$('#grid');
    const a = await grid.screenshot();
    await new Promise((r) => setTimeout(r, 700));
    const b = await grid.screenshot();
    assert.ok(!a.equals(b), 'two screenshots 0.7 s apart are the same');
    // The README's picture: every row part way through.
    await page.evaluate(() => window.gallery.holdGrid(0.42));
    await grid.screenshot({path: path.join(shots, 'gallery-grid.png')});
    await page.evaluate(() => window.gallery.holdGrid(null));
  });

  // Two pictures drawn in the page, dropped as PNG files, then the slider moved.
  const DROPS = [
    {row: '4Triangle', layout: 420, ease: 'linear', reverse: false, mirror: 'none', t: 0.3},
    {row: 'TrCirque', layout: 420, ease: 'ease-in-out', reverse: true, mirror: 'h', t: 0.4, fit: 'crop'},
    {row: 'roll_right_top', layout: 444, ease: 'linear', reverse: false, mirror: 'v', t: 0.62},
  ];

  await step('two dropped pictures and the slider render as the CLI renders them', async () => {
    await page.select('#size', '640x360');
    await page.evaluate(async () => {
      const picture = (paint) => new Promise((resolve) => {
        const c = document.createElement('canvas');
        c.width = 800;
        c.height = 600;
        paint(c.getContext('2d'), c.width, c.height);
        c.toBlob(resolve, 'image/png');
      });
      const a = await picture((g, w, h) => {
        const grad = g.createLinearGradient(0, 0, w, h);
        grad.addColorStop(0, '#1d6fd8');
        grad.addColorStop(1, '#f2d14b');
        g.fillStyle = grad;
        g.fillRect(0, 0, w, h);
        g.fillStyle = '#222';
        for (let x = 0; x < w; x += 50) g.fillRect(x, 0, 8, h);
      });
      const b = await picture((g, w, h) => {
        g.fillStyle = '#3b1830';
        g.fillRect(0, 0, w, h);
        for (let r = 280; r > 0; r -= 35) {
          g.fillStyle = r % 70 ? '#e85d75' : '#f7f0e0';
          g.beginPath();
          g.arc(w / 2, h / 2, r, 0, 2 * Math.PI);
          g.fill();
        }
      });
      const dt = new DataTransfer();
      dt.items.add(new File([a], 'stripes.png', {type: 'image/png'}));
      dt.items.add(new File([b], 'rings.png', {type: 'image/png'}));
      const zone = document.getElementById('drop-a');
      zone.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
      const what = () => [...document.querySelectorAll('.drop .what')].map((e) => e.textContent).join();
      for (let i = 0; i < 100 && what() !== 'stripes.png,rings.png'; ++i) await new Promise((r) => setTimeout(r, 20));
      if (what() !== 'stripes.png,rings.png') throw new Error('the drop was not taken: ' + what());
    });
    for (const d of DROPS) {
      const canvases = await page.evaluate((d) => {
        const g = window.gallery;
        g.openDetail(g.state.rows.findIndex((r) => r.name === d.row));
        document.getElementById('ease').value = d.ease;
        document.getElementById('reverse').checked = d.reverse;
        document.getElementById('mirror').value = d.mirror;
        document.getElementById('fit').value = d.fit || 'stretch';
        document.getElementById('fit').dispatchEvent(new Event('input'));
        document.getElementById('ease').dispatchEvent(new Event('input'));
        const slider = document.getElementById('position');
        const grab = () => Array.from(document.getElementById('view').getContext('2d').getImageData(0, 0, 640, 360).data
                                      .filter((_, i) => i % 97 === 0));
        slider.value = 0.1;
        slider.dispatchEvent(new Event('input'));
        const before = grab();
        slider.value = d.t;
        slider.dispatchEvent(new Event('input'));
        return {before, after: grab(), lines: g.commandLines()};
      }, d);
      assert.notDeepEqual(canvases.before, canvases.after, 'moving the slider changed nothing');

      // The page's own planes of A, B and the frame, and the CLI's frame from the same planes.
      const planes = await page.evaluate((full) => {
        const e = window.gallery.engines().detail;
        const pick = (which) => [0, 1, 2].map((p) => {
          const x = e.plane(which, p);
          return {width: x.width, height: x.height, bytes: Array.from(x.bytes)};
        });
        return {a: pick(full ? 2 : 0), b: pick(full ? 3 : 1), out: pick(4)};
      }, d.layout === 444);
      const a = path.join(work, 'stripes.y4m'), b = path.join(work, 'rings.y4m'), out = path.join(work, 'frame.y4m');
      writeY4m(a, 640, 360, d.layout, planes.a);
      writeY4m(b, 640, 360, d.layout, planes.b);
      const still = shellWords(canvases.lines[1]);
      assert.equal(still[0], 'erasefx');
      const args = still.slice(1).map((w) => w === 'stripes.png' ? a : w === 'rings.png' ? b : w);
      args[args.indexOf('-o') + 1] = out;
      execFileSync(cli, [...args, '--quiet'], {stdio: ['ignore', 'pipe', 'pipe']});
      const cliPlanes = readY4mFrame(out, 640, 360, d.layout);
      planes.out.forEach((p, i) => assert.ok(Buffer.from(p.bytes).equals(cliPlanes[i]),
                                             `${d.row}: plane ${i} differs from the CLI's (${still.join(' ')})`));
      // The clip's line too, into a Y4M clip to keep it quick.
      const clip = shellWords(canvases.lines[0]).slice(1).map((w) => w === 'stripes.png' ? a : w === 'rings.png' ? b : w);
      clip[clip.indexOf('-o') + 1] = path.join(work, 'clip.y4m');
      execFileSync(cli, [...clip, '--quiet'], {stdio: ['ignore', 'pipe', 'pipe']});
      console.log(`      ${canvases.lines[1]}`);
    }
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({path: path.join(shots, 'gallery-detail.png')});
  });

  await step('an odd frame size of the user\'s own renders at that size', async () => {
    const got = await page.evaluate(async () => {
      const g = window.gallery;
      g.openDetail(g.state.rows.findIndex((r) => r.flag === 0));  // a 4:2:0 row
      const size = document.getElementById('size');
      size.value = 'custom';
      document.getElementById('custom-w').value = '853';
      document.getElementById('custom-h').value = '481';
      size.dispatchEvent(new Event('input'));
      const view = document.getElementById('view');
      const e = window.gallery.engines().detail;
      return {w: view.width, h: view.height, ew: e.width, eh: e.height, chroma: e.plane(4, 1).width,
              line: window.gallery.commandLines()[1]};
    });
    assert.deepEqual([got.w, got.h, got.ew, got.eh, got.chroma], [853, 481, 853, 481, 427]);
    assert.match(got.line, / --size 853x481 /);
    await page.select('#size', '640x360');
  });

  await step('download clip gives a WebM file', async () => {
    const clip = await page.evaluate(async () => {
      document.getElementById('duration').value = '0.5';
      document.getElementById('duration').dispatchEvent(new Event('input'));
      const made = [];
      const original = URL.createObjectURL;
      URL.createObjectURL = (b) => { made.push(b); return original(b); };
      HTMLAnchorElement.prototype.click = function () { this.dataset.clicked = this.download; };
      document.getElementById('record').click();
      for (let i = 0; i < 200 && !made.length; ++i) await new Promise((r) => setTimeout(r, 25));
      if (!made.length) return null;
      const head = new Uint8Array(await made[0].slice(0, 4).arrayBuffer());
      window.recordedClip = made[0];
      return {size: made[0].size, type: made[0].type, head: Array.from(head)};
    });
    assert.ok(clip, 'no clip was made');
    assert.equal(clip.type, 'video/webm');
    assert.deepEqual(clip.head, [0x1a, 0x45, 0xdf, 0xa3], 'not a Matroska/WebM stream');
    assert.ok(clip.size > 1000, `clip of ${clip.size} bytes`);
  });

  await step('a dropped video gives its first frame as picture B', async () => {
    const changed = await page.evaluate(async () => {
      const e = window.gallery.engines().detail;
      const before = e.plane(1, 0).bytes;
      const dt = new DataTransfer();
      dt.items.add(new File([window.recordedClip], 'clip.webm', {type: 'video/webm'}));
      document.getElementById('drop-b').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true}));
      const what = () => document.querySelector('#drop-b .what').textContent;
      for (let i = 0; i < 200 && what() !== 'clip.webm'; ++i) await new Promise((r) => setTimeout(r, 25));
      const after = e.plane(1, 0).bytes;
      let differ = 0, lit = 0;
      for (let i = 0; i < after.length; ++i) {
        if (after[i] !== before[i]) ++differ;
        if (after[i] > 16) ++lit;
      }
      return {name: what(), differ, lit, samples: after.length};
    });
    assert.equal(changed.name, 'clip.webm');
    assert.ok(changed.differ > changed.samples / 10, 'picture B hardly changed');
    assert.ok(changed.lit > changed.samples / 2, 'picture B is mostly black: no frame was drawn');
  });

  await step('two dropped videos give a join line the CLI runs', async () => {
    const got = await page.evaluate(async () => {
      const clip = window.recordedClip;
      const dt = new DataTransfer();
      dt.items.add(new File([clip], 'one.webm', {type: 'video/webm'}));
      dt.items.add(new File([clip], 'two.webm', {type: 'video/webm'}));
      document.getElementById('drop-a').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true}));
      const what = () => [...document.querySelectorAll('.drop .what')].map((e) => e.textContent).join();
      for (let i = 0; i < 200 && what() !== 'one.webm,two.webm'; ++i) await new Promise((r) => setTimeout(r, 25));
      document.getElementById('duration').value = '0.2';
      document.getElementById('ease').value = 'ease-out';
      document.getElementById('ease').dispatchEvent(new Event('input'));
      const bytes = new Uint8Array(await clip.arrayBuffer());
      return {what: what(), lines: window.gallery.commandLines(), bytes: Array.from(bytes)};
    });
    assert.equal(got.what, 'one.webm,two.webm');
    const join = got.lines.find((l) => l.startsWith('erasefx join '));
    assert.ok(join, `no join line in ${JSON.stringify(got.lines)}`);
    fs.writeFileSync(path.join(work, 'one.webm'), Buffer.from(got.bytes));
    fs.writeFileSync(path.join(work, 'two.webm'), Buffer.from(got.bytes));
    const args = shellWords(join).slice(1);
    args[args.indexOf('-o') + 1] = path.join(work, 'joined.y4m');
    execFileSync(cli, [...args.map((w) => w.endsWith('.webm') ? path.join(work, w) : w), '--quiet'],
                 {stdio: ['ignore', 'pipe', 'pipe']});
    assert.ok(fs.statSync(path.join(work, 'joined.y4m')).size > 0);
    console.log(`      ${join}`);
    await page.evaluate(() => {
      document.getElementById('duration').value = '2';
      document.getElementById('ease').value = 'linear';
      document.getElementById('ease').dispatchEvent(new Event('input'));
    });
  });

  let speed;
  await step('speed table at 1280x720 and 1920x1080', async () => {
    const seconds = Number(process.env.ERASEFX_FPS_SECONDS || 0.1);
    speed = await page.evaluate((s) => window.gallery.measure(s), seconds);
    const native = {};
    for (const [w, h] of [[1280, 720], [1920, 1080]])
      for (const line of execFileSync(webcheck, ['--fps', `${w}x${h}`, String(seconds)]).toString().trim().split('\n')) {
        const [name, fps] = line.split(' ');
        (native[name] ||= {})[h] = Number(fps);
      }
    const table = ['| transition | wasm 720p | native 720p | ratio | wasm 1080p | native 1080p | ratio |',
                   '| --- | ---: | ---: | ---: | ---: | ---: | ---: |'];
    for (const r of speed) {
      const n = native[r.name];
      assert.ok(r.fps720 > 0 && r.fps1080 > 0);
      table.push(`| ${r.name} | ${r.fps720.toFixed(0)} | ${n[720].toFixed(0)} | ${(n[720] / r.fps720).toFixed(2)} | ` +
                 `${r.fps1080.toFixed(0)} | ${n[1080].toFixed(0)} | ${(n[1080] / r.fps1080).toFixed(2)} |`);
    }
    fs.mkdirSync(path.join(root, 'build/web'), {recursive: true});
    fs.writeFileSync(path.join(root, 'build/web/fps.md'), table.join('\n') + '\n');
    console.log(table.map((l) => '      ' + l).join('\n'));
  });

  await step('the page from a local server, as scripts/gallery.sh serves it, with either module', async () => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                         {stdio: ['ignore', 'pipe', 'pipe']});
    try {
      const port = await new Promise((resolve, reject) => {
        server.stdout.on('data', (d) => {
          const m = /port (\d+)/.exec(d.toString());
          if (m) resolve(Number(m[1]));
        });
        server.on('exit', (code) => reject(new Error(`http.server exited with ${code}`)));
      });
      const served = await browser.newPage();
      const errors = [];
      served.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      served.on('pageerror', (e) => errors.push(e.message));
      for (const [query, module] of [['', load.module], ['?module=erasefx_web', 'erasefx_web']]) {
        await served.goto(`http://127.0.0.1:${port}/${query}`, {waitUntil: 'load'});
        const ready = await served.evaluate(() => window.gallery.ready);
        assert.equal(ready.module, module);
        assert.match(await served.$eval('#status', (e) => e.textContent), /ready/);
        // The grid draws: its first card is not blank.
        const lit = await served.$eval('.card canvas', (c) =>
          c.getContext('2d').getImageData(0, 0, c.width, c.height).data.filter((v, i) => i % 4 !== 3 && v > 40).length);
        assert.ok(lit > 1000, `${module}: the grid's first card is blank`);
      }
      assert.deepEqual(errors, []);
      await served.close();
    } finally {
      server.kill();
    }
  });

  await step('no console errors over the whole run', async () => assert.deepEqual(problems, []));
  await browser.close();
  fs.rmSync(work, {recursive: true, force: true});

  const size = ['index.html', 'gallery.css', 'gallery.js', 'erasefx_web_simd.js']
    .reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
  console.log(`page: ${(size / 1024).toFixed(0)} KiB (HTML, CSS, JS and the SIMD module), ` +
              `module ${load ? load.module : '?'}, ready in ${load ? load.ms.toFixed(0) : '?'} ms ` +
              `(${load ? load.wall : '?'} ms from navigation)`);
  const failed = results.filter((r) => r[1] !== 'ok').length;
  console.log(`gallery: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
