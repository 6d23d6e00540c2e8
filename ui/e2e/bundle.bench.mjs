// The built page's scripts, raw and Brotli-compressed (as the program embeds them), and the start-up script:
// the entry with everything it imports statically, which runs before the first paint. Prints figures.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';
import { build } from 'vite';

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = mkdtempSync(join(tmpdir(), 'lh-bundle-'));
process.env.NODE_ENV = 'production';
try {
  await build({ root: uiRoot, mode: 'production', logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  const assets = join(outDir, 'assets');
  const sizes = new Map(
    readdirSync(assets)
      .filter((name) => name.endsWith('.js') || name.endsWith('.css'))
      .map((name) => {
        const bytes = readFileSync(join(assets, name));
        const brotli = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
        return [name, { raw: bytes.length, brotli, code: bytes.toString('utf8') }];
      }),
  );
  const entry = readFileSync(join(outDir, 'index.html'), 'utf8').match(/src="\/assets\/([^"]+\.js)"/)[1];
  const startUp = new Set();
  const visit = (name) => {
    if (startUp.has(name)) return;
    startUp.add(name);
    for (const m of sizes.get(name).code.matchAll(/from\s*"\.\/([^"]+\.js)"/g)) visit(m[1]);
  };
  visit(entry);
  for (const [name, { raw, brotli }] of [...sizes].sort((a, b) => b[1].raw - a[1].raw)) {
    const kind = name.endsWith('.css') ? 'sheet   ' : startUp.has(name) ? 'start-up' : 'later   ';
    console.log(`${kind} ${name}: ${raw} B raw, ${brotli} B Brotli`);
  }
  const sum = (key) => [...startUp].reduce((total, name) => total + sizes.get(name)[key], 0);
  console.log(`start-up script (${startUp.size} files): ${sum('raw')} B raw, ${sum('brotli')} B Brotli`);
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
