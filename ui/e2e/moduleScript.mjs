// A page module built as a script of its own, for chromium runs that call the module directly.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';

/** The module at `entry` (relative to e2e/) as an init script that hands it to the window under `name`. */
export async function moduleScript(entry, name) {
  const out = mkdtempSync(join(tmpdir(), 'lh-module-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir: out,
      target: 'chrome102',
      lib: { entry: new URL(entry, import.meta.url).pathname, formats: ['iife'], name, fileName: () => 'module.js' },
    },
  });
  const content = `${readFileSync(join(out, 'module.js'), 'utf8')}\nwindow.${name} = ${name};`;
  rmSync(out, { recursive: true, force: true });
  return { content };
}
