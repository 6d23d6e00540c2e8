// @vitest-environment node
/**
 * The program embeds the built page as a fixed table: one page, one script, one style sheet and the 18
 * font files. This builds the page as shipped into a temporary folder and checks that shape.
 */
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const uiRoot = resolve(__dirname, '../..');
let outDir = '';

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'lh-dist-'));
  // Vitest runs with NODE_ENV=test, which would select React's development build.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({ root: uiRoot, mode: 'production', logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
}, 120_000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('built page', () => {
  it('has index.html, one script, one style sheet and 18 font files, nothing else', () => {
    expect(readdirSync(outDir).sort()).toEqual(['assets', 'index.html']);
    const assets = readdirSync(join(outDir, 'assets'));
    const scripts = assets.filter((f) => f.endsWith('.js'));
    const sheets = assets.filter((f) => f.endsWith('.css'));
    const fonts = assets.filter((f) =>
      /^space-grotesk-(latin|latin-ext|vietnamese)-(500|600|700)-normal-.*\.woff2?$/.test(f),
    );
    expect(scripts).toHaveLength(1);
    expect(sheets).toHaveLength(1);
    expect(fonts).toHaveLength(18);
    expect(assets).toHaveLength(20);
  });

  it('loads the script as a module and the sheet from /assets/, and inlines no font', () => {
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html).toMatch(/<script type="module" crossorigin src="\/assets\/index-[^"]+\.js"><\/script>/);
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/style-[^"]+\.css">/);
    expect(html).toContain('<html lang="en">');
    expect(html).toContain('<title>Lumenhaven</title>');
    const assets = readdirSync(join(outDir, 'assets'));
    const css = readFileSync(
      join(
        outDir,
        'assets',
        assets.find((f) => f.endsWith('.css'))!,
      ),
      'utf8',
    );
    expect(css).not.toContain('data:font');
    expect(css.match(/url\(\/assets\/space-grotesk-[^)]+\)/g)?.length).toBe(18);
    const js = readFileSync(
      join(
        outDir,
        'assets',
        assets.find((f) => f.endsWith('.js'))!,
      ),
      'utf8',
    );
    expect(js).not.toMatch(/\bimport\(/);
  });
});
