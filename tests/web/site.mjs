// A fresh copy of the page's folder, with the replay scripts beside it in
// scripts/, served by the page's own server (scripts/web_serve.py) on
// 127.0.0.1; every body it sends is logged. A script given as before runs
// ahead of the page's own, as the browser it stands for would have it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export async function startSite(pageDir, { scripts = path.join(repo, 'tests/scripts'), before = '' } = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-'));
  const dir = path.join(tmp, 'site');
  fs.cpSync(pageDir, dir, { recursive: true });
  fs.cpSync(scripts, path.join(dir, 'scripts'), { recursive: true });
  if (before) {
    const index = path.join(dir, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', `<head><script>${before}</script>`));
    // Its compressed copies would be sent in its place.
    for (const f of [index + '.gz', index + '.br']) fs.rmSync(f, { force: true });
  }
  const log = path.join(tmp, 'sent.log');
  const child = spawn('python3', [path.join(repo, 'scripts/web_serve.py'), dir, '--port', '0'], {
    env: { ...process.env, QM_SERVE_LOG: log }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((r) => child.once('exit', r));
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error('the server stopped: ' + code)));
  });
  return {
    url: /(http:\S+)/.exec(line)[1],
    dir,
    // Bytes of the bodies sent so far, by file.
    sent: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').trim().split('\n').filter(Boolean) : [])
      .map((l) => l.split(' ')).map(([f, n]) => ({ file: f, bytes: Number(n) })),
    stop: () => {
      if (child.exitCode === null) child.kill();
      return exited;
    },
    remove: () => fs.rmSync(tmp, { recursive: true, force: true }),
  };
}
