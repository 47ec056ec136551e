// Runs the page's build under node for the replays, with host files copied
// into the page's own in-memory file system first, at the same paths: the
// page itself never reads outside its folder, only this harness does.
//   node node_run.cjs GAME.js [--preload HOST_FILE_OR_FOLDER]... [--collect HOST_FILE]... -- GAME_ARGS...
// A collected file is copied back out of the page's files when the run ends.
'use strict';
const fs = require('fs');
const path = require('path');

const argv = process.argv.slice(2);
const game = path.resolve(argv.shift() || '');
const preload = [];
const collect = [];
while (argv.length && argv[0] !== '--') {
    const flag = argv.shift();
    if ((flag !== '--preload' && flag !== '--collect') || !argv.length) {
        console.error(`node_run: unknown or incomplete option ${flag}`);
        process.exit(2);
    }
    (flag === '--preload' ? preload : collect).push(path.resolve(argv.shift()));
}
argv.shift();

// A folder is copied with the files in it.
const files = [];
for (const f of preload) {
    try {
        if (fs.statSync(f).isDirectory()) {
            for (const e of fs.readdirSync(f, { withFileTypes: true }))
                if (e.isFile()) files.push([path.join(f, e.name), fs.readFileSync(path.join(f, e.name))]);
        } else {
            files.push([f, fs.readFileSync(f)]);
        }
    } catch (e) {
        console.error(`node_run: can't read ${f}: ${e.message}`);
        process.exit(2);
    }
}

process.on('exit', () => {
    for (const f of collect) {
        try {
            fs.writeFileSync(f, globalThis.Module.FS.readFile(f));
        } catch (e) {
            // Not written by the game: the caller finds it missing.
        }
    }
});

// The game reads its arguments from process.argv, after the script's name.
process.argv = [process.argv[0], game, ...argv];
globalThis.Module = {
    preRun: [() => {
        for (const [f, data] of files) {
            globalThis.Module.FS.mkdirTree(path.dirname(f));
            globalThis.Module.FS.writeFile(f, data);
        }
        for (const f of collect) globalThis.Module.FS.mkdirTree(path.dirname(f));
    }],
};
// Run as a plain script, not a module, so that its Module is the one above.
globalThis.require = require;
globalThis.__dirname = path.dirname(game);
globalThis.__filename = game;
require('vm').runInThisContext(fs.readFileSync(game, 'utf8'), { filename: game });
