// The pages oxlumen-batch writes, opened in Debian's Chromium: a Nekobi render, a render of the fixture
// synth (whose corners crash, hang, fall silent, give NaN and clip) from a preset whose program name is
// markup, a sharded dataset of that synth with its merge, and an amsynth match. Each page's players load
// their WAVs with the right duration, a click on a sheet cell plays that program, sorting and the flag
// filter order and choose the rows, the keys move and play, and nothing is logged as an error.
// Environment: OXL_BATCH (the tool), OXL_PLUGINS (the fixture plug-ins), OXL_DEBIAN_PLUGINS, CHROMIUM
// (else chromium on PATH), OXL_SCREENSHOTS (where each page kind's screenshot goes).
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {test, before, after} from "node:test";
import {pathToFileURL} from "node:url";
import puppeteer from "puppeteer-core";

const tool = process.env.OXL_BATCH;
const fixtures = process.env.OXL_PLUGINS;
const debian = process.env.OXL_DEBIAN_PLUGINS || "/usr/lib/vst";
const shots = process.env.OXL_SCREENSHOTS || "";
if (shots) fs.mkdirSync(shots, {recursive: true});
const work = fs.mkdtempSync(path.join(os.tmpdir(), "oxl-pages-"));

// The contact sheet's layout, as docs/render.md draws it: cells of 104 x 100 pixels in a square-ish
// grid under a legend a 64-pixel thumbnail and five margins of 4 high.
const CELL_W = 104, CELL_H = 100, LEGEND_H = 64 + 5 * 4;
function cellCentre(cell, programs) {
  const columns = Math.ceil(Math.sqrt(programs));
  return {x: (cell % columns) * CELL_W + CELL_W / 2, y: LEGEND_H + Math.floor(cell / columns) * CELL_H + CELL_H / 2};
}

// Debian's plug-ins keep memory they never free, and the tool unloads them before the sanitizer build's
// leak check could name them: that check is off for runs that load one, as in the C++ tests.
function environment(args) {
  const env = {...process.env, HOME: work};
  if (args.some(a => a.startsWith(debian)))
    env.ASAN_OPTIONS = [process.env.ASAN_OPTIONS, "detect_leaks=0"].filter(Boolean).join(":");
  return env;
}
function batch(...args) {
  const run = spawnSync(tool, args, {cwd: work, encoding: "utf8", env: environment(args)});
  assert.equal(run.status, 0, `oxlumen-batch ${args.join(" ")}: ${run.stderr}`);
  return run.stderr;
}
function lines(dir) {
  return fs.readFileSync(path.join(dir, "programs.jsonl"), "utf8").trim().split("\n").map(l => JSON.parse(l));
}
// A WAV's length in seconds from its own header: the data chunk's bytes over the fmt chunk's rate and
// block size.
function wavSeconds(file) {
  const b = fs.readFileSync(file);
  let at = 12, rate = 0, block = 0;
  while (at + 8 <= b.length) {
    const id = b.toString("latin1", at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === "fmt ") { rate = b.readUInt32LE(at + 12); block = b.readUInt16LE(at + 20); }
    if (id === "data") return size / block / rate;
    at += 8 + size + (size % 2);
  }
  throw new Error(`${file}: no data chunk`);
}
function flagsOf(line) {
  const flags = [];
  if (line.silent) flags.push("silent");
  if (line.clipped) flags.push("clipped");
  if (line.finite === false) flags.push("not finite");
  if (line.crashed) flags.push("crashed");
  if (line.timed_out) flags.push("timed out");
  return flags;
}

let browser;
const folders = {};

before(async () => {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                `--user-data-dir=${fs.mkdtempSync(path.join(work, "profile-"))}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const executablePath = process.env.CHROMIUM ||
      execFileSync("sh", ["-c", "command -v chromium"], {encoding: "utf8"}).trim();
  browser = await puppeteer.launch({executablePath, args, headless: true});

  const nekobi = path.join(debian, "Nekobi-vst.so"), amsynth = path.join(debian, "amsynth_vst.so");
  const synth = path.join(fixtures, "fx_synth.so");
  batch("generate", nekobi, "-o", "nekobi.fxb", "--bank", "12", "--seed", "2024");
  batch("render", nekobi, "nekobi.fxb", "-o", "render", "--length", "1", "--tail", "1");
  folders.render = {dir: path.join(work, "render"), seconds: 2};

  // One program whose name is markup, then a bank of the synth's corners.
  batch("generate", synth, "-o", "named.fxp", "--seed", "1", "--lock", "corner");
  const named = fs.readFileSync(path.join(work, "named.fxp"));
  named.fill(0, 28, 56);
  named.write("<img src=x onerror=boom()>", 28, "latin1");
  fs.writeFileSync(path.join(work, "named.fxp"), named);
  batch("render", synth, "named.fxp", "-o", "named", "--length", "0.2", "--tail", "0.1");
  folders.named = {dir: path.join(work, "named"), seconds: 0.3};
  // A bank whose Corner values (each program's third parameter, big-endian) reach every corner of the synth:
  // plain, NaN, clipped, silent, hung and crashed.
  batch("generate", synth, "-o", "corners.fxb", "--bank", "12", "--seed", "7", "--lock", "corner");
  const bank = fs.readFileSync(path.join(work, "corners.fxb"));
  const corners = [0.1, 0.82, 0.1, 0.86, 0.9, 0.1, 0.94, 0.1, 0.98, 0.1, 0.5, 0.3];
  for (let at = bank.indexOf("FxCk"), i = 0; at >= 0; at = bank.indexOf("FxCk", at + 4), ++i)
    bank.writeFloatBE(corners[i], at - 8 + 56 + 8);
  fs.writeFileSync(path.join(work, "corners.fxb"), bank);
  batch("render", synth, "corners.fxb", "-o", "corners", "--length", "0.2", "--tail", "0.1", "--timeout", "1");
  folders.corners = {dir: path.join(work, "corners"), seconds: 0.3};

  const said = [0, 1].map(k => batch("dataset", synth, "-o", `shard-${k}`, "--count", "24", "--seed", "11",
                                     "--shard", `${k}/2`, "--length", "0.2", "--tail", "0.1", "--timeout", "1"));
  assert.match(said.join("\n"), /crashed [1-9]/, "the dataset's draws met no crashing corner");
  batch("dataset", "--merge", "-o", "dataset", "shard-0", "shard-1");
  folders.shard = {dir: path.join(work, "shard-0"), seconds: 0.3};
  folders.dataset = {dir: path.join(work, "dataset"), seconds: 0.3};

  batch("generate", amsynth, "-o", "target.fxp", "--seed", "5");
  batch("render", amsynth, "target.fxp", "-o", "target", "--length", "0.5", "--tail", "0.5");
  fs.mkdirSync(path.join(work, "match"));
  batch("match", amsynth, "target/0000.wav", "-o", "match/best/", "--bank", "2", "--budget", "200", "--seed", "1",
        "--jobs", "3", "--report", "match/report.json");
  folders.match = {dir: path.join(work, "match")};
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The page of dir, opened from disk, with what it logs as errors.
async function open(dir) {
  const page = await browser.newPage();
  await page.setViewport({width: 1100, height: 900});
  const errors = [];
  page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", e => errors.push(String(e)));
  // A player that loads again or starts playing drops its earlier request (ERR_ABORTED), which is no fault.
  page.on("requestfailed", r => { if (r.failure().errorText !== "net::ERR_ABORTED") errors.push(`${r.url()}: ${r.failure().errorText}`); });
  await page.goto(pathToFileURL(path.join(dir, "index.html")).href, {waitUntil: "load"});
  return {page, errors};
}

// Every player's WAV loaded, with its duration.
async function durations(page) {
  return page.$$eval("audio", audios => Promise.all(audios.map(a => new Promise((resolve, reject) => {
    a.preload = "metadata";
    a.addEventListener("loadedmetadata", () => resolve({src: a.getAttribute("src"), duration: a.duration}));
    a.addEventListener("error", () => reject(new Error(`${a.getAttribute("src")}: ${a.error && a.error.message}`)));
    a.load();
  }))));
}

async function playingRow(page) {
  await page.waitForFunction(() => [...document.querySelectorAll("#programs audio")].some(a => !a.paused && a.currentTime > 0),
                             {timeout: 10000});
  return page.$$eval("#programs tbody tr", rows => rows.filter(r => { const a = r.querySelector("audio"); return a && !a.paused; })
                                                       .map(r => Number(r.cells[0].textContent)));
}

async function clickCell(page, sheetIndex, cell, programs) {
  const img = (await page.$$(".sheet img"))[sheetIndex];
  await img.scrollIntoView();
  const box = await img.boundingBox();
  const natural = await img.evaluate(i => i.naturalWidth);
  const at = cellCentre(cell, programs);
  await page.mouse.click(box.x + at.x * box.width / natural, box.y + at.y * box.width / natural);
}

async function shownNumbers(page) {
  return page.$$eval("#programs tbody tr", rows => rows.map(r => Number(r.cells[0].textContent)));
}

for (const kind of ["render", "corners", "shard", "dataset"]) {
  test(`${kind} page: players, a cell that plays, sorting, the flag filter, the keys`, async () => {
    const {dir, seconds} = folders[kind];
    const written = lines(dir);
    const {page, errors} = await open(dir);
    const loaded = await durations(page);
    assert.equal(loaded.length, written.filter(l => l.wav).length);
    for (const {src, duration} of loaded) assert.ok(Math.abs(duration - seconds) < 0.01, `${src}: ${duration} s`);

    // A cell of the first sheet, its program playing.
    const onSheet = kind === "render" || kind === "corners" ? written.length : Math.min(400, written.length);
    const cell = written.findIndex((l, i) => i > 0 && l.wav);
    await clickCell(page, 0, cell, onSheet);
    assert.deepEqual(await playingRow(page), [written[cell].number]);

    const header = await page.$('th[data-key="lufs"]');
    const byLoudness = [...written].sort((a, b) => (a.loudness_lufs ?? -Infinity) - (b.loudness_lufs ?? -Infinity) || a.number - b.number)
                                   .map(l => l.number);
    await header.click();
    assert.deepEqual(await shownNumbers(page), byLoudness);
    await header.click();
    const louder = await page.$$eval("#programs tbody tr", rows => rows.map(r => r.cells[4].textContent));
    const values = louder.map(t => t === "\u2212\u221e" ? -Infinity : Number(t));
    assert.deepEqual(values, [...values].sort((a, b) => b - a));

    for (const flag of ["*", "silent", "not finite", "clipped", "crashed"]) {
      await page.select("#flag-filter", flag);
      const expected = written.filter(l => flag === "*" ? flagsOf(l).length > 0 : flagsOf(l).includes(flag)).map(l => l.number);
      assert.deepEqual((await shownNumbers(page)).sort((a, b) => a - b), expected.sort((a, b) => a - b), flag);
    }
    if (kind === "corners" || kind === "dataset")
      assert.ok(written.some(l => flagsOf(l).length > 0), "no flagged program to filter");
    await page.select("#flag-filter", "");

    // Keys: from the first row down one, then space plays it and stops it.
    await page.click('th[data-key="number"]');
    await page.evaluate(() => { for (const a of document.querySelectorAll("audio")) a.pause(); });
    await page.click("#programs tbody tr td");
    await page.keyboard.press("ArrowDown");
    const second = await page.$eval("#programs tr.current", r => Number(r.cells[0].textContent));
    const ordered = (await shownNumbers(page));
    assert.equal(second, ordered[1]);
    if (written.find(l => l.number === second).wav) {
      await page.keyboard.press("Space");
      assert.deepEqual(await playingRow(page), [second]);
      await page.keyboard.press("Space");
      assert.ok(await page.$eval("#programs tr.current audio", a => a.paused));
    }

    if (shots && (kind === "render" || kind === "dataset")) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({path: path.join(shots, `page-${kind}.png`)});
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test("a program named in markup is shown as its text", async () => {
  const {page, errors} = await open(folders.named.dir);
  const name = lines(folders.named.dir)[0].name;
  assert.ok(name.startsWith("<img"), name);
  assert.equal(await page.$eval("#programs tbody tr", r => r.cells[1].textContent), name);
  assert.equal(await page.$$eval("img", imgs => imgs.filter(i => !i.closest(".sheet")).length), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("match page: players, spectrograms that play, the course, the parameters that moved", async () => {
  const {dir} = folders.match;
  const report = JSON.parse(fs.readFileSync(path.join(dir, "report.json"), "utf8"));
  const {page, errors} = await open(dir);
  const loaded = await durations(page);
  assert.deepEqual(loaded.map(l => l.src), ["target.wav", "best-1.wav", "best-2.wav"]);
  for (const {src, duration} of loaded) assert.ok(Math.abs(duration - wavSeconds(path.join(dir, src))) < 0.01, src);
  assert.ok(Math.abs(wavSeconds(path.join(dir, "target.wav")) - 1) < 0.01);

  await clickCell(page, 0, 1, 3);
  await page.waitForFunction(() => { const a = document.querySelectorAll("#sounds audio")[1]; return !a.paused && a.currentTime > 0; },
                             {timeout: 10000});

  // The course: one point per generation, the last at the report's renders and best distance.
  const d = await page.$eval("#course path.course", p => p.getAttribute("d"));
  assert.equal(d.split(/[ML]/).filter(Boolean).length, report.generations.filter(g => !g.polish).length);
  const moved = await page.$$eval("#parameters tbody tr", rows => rows.map(r => [...r.cells].map(c => c.textContent)));
  assert.ok(moved.length > 0 && moved.length <= report.options.moving, `${moved.length} moved`);
  for (const [name] of moved) assert.ok(name.length > 0);
  if (shots) await page.screenshot({path: path.join(shots, "page-match.png"), fullPage: true});
  assert.deepEqual(errors, []);
  await page.close();
});
