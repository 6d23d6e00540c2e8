// @vitest-environment node
/**
 * The program embeds every file of the built page. This builds the page as shipped into a temporary folder
 * and checks its shape: one page, one style sheet, the nine WOFF2 font files, a start-up script and the
 * screens that load later as chunks reached only through dynamic imports.
 */
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text } from '../texts/page';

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

const assetNames = () => readdirSync(join(outDir, 'assets'));
const readAsset = (name: string) => readFileSync(join(outDir, 'assets', name), 'utf8');
const staticImports = (code: string) => Array.from(code.matchAll(/from\s*"\.\/([^"]+\.js)"/g), (m) => m[1]!);
const dynamicImports = (code: string) => Array.from(code.matchAll(/import\(`\.\/([^`]+\.js)`\)/g), (m) => m[1]!);

/** The entry script and every script it imports statically: what runs before the first paint. */
function startUpScripts(entry: string): Set<string> {
  const found = new Set<string>();
  const visit = (name: string) => {
    if (found.has(name)) return;
    found.add(name);
    staticImports(readAsset(name)).forEach(visit);
  };
  visit(entry);
  return found;
}

function entryScript(): string {
  const html = readFileSync(join(outDir, 'index.html'), 'utf8');
  return html.match(/<script type="module" crossorigin src="\/assets\/([^"]+\.js)"><\/script>/)![1]!;
}

describe('built page', () => {
  it('has index.html, one style sheet, nine WOFF2 fonts and scripts, nothing else', () => {
    expect(readdirSync(outDir).sort()).toEqual(['assets', 'index.html']);
    const assets = assetNames();
    const sheets = assets.filter((f) => f.endsWith('.css'));
    const fonts = assets.filter((f) =>
      /^space-grotesk-(latin|latin-ext|vietnamese)-(500|600|700)-normal-.*\.woff2$/.test(f),
    );
    const scripts = assets.filter((f) => f.endsWith('.js'));
    expect(sheets).toHaveLength(1);
    expect(fonts).toHaveLength(9);
    expect(assets.filter((f) => f.endsWith('.woff'))).toEqual([]);
    expect(scripts.length + sheets.length + fonts.length).toBe(assets.length);
  });

  it('loads the entry script as a module and the sheet from /assets/, and inlines no font', () => {
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(assetNames()).toContain(entryScript());
    expect(html.match(/<script/g)).toHaveLength(1);
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/style-[^"]+\.css">/);
    expect(html).not.toContain('modulepreload');
    expect(html).toContain('<html lang="en">');
    expect(html).toContain('<title>Lumenhaven</title>');
    const css = readAsset(assetNames().find((f) => f.endsWith('.css'))!);
    expect(css).not.toContain('data:font');
    expect(css).not.toMatch(/\.woff\)/);
    expect(css.match(/url\(\/assets\/space-grotesk-[^)]+\.woff2\)/g)?.length).toBe(9);
  });

  it('shows the loading screen before any script runs, with the heading face preloaded from /assets/', () => {
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html).toContain(`<div id="root"><div class="canvas gate" role="status">${text.loading}</div></div>`);
    const preload = html.match(
      /<link\s+rel="preload"\s+as="font"\s+type="font\/woff2"\s+crossorigin\s+href="\/assets\/([^"]+)"/,
    );
    expect(preload?.[1]).toMatch(/^space-grotesk-latin-700-normal-.+\.woff2$/);
    expect(assetNames()).toContain(preload![1]);
  });

  it('keeps the later screens, the QR code and windowing libraries out of the start-up scripts', () => {
    const startUp = startUpScripts(entryScript());
    const later = [
      'LibraryView',
      'GameDetailsDialog',
      'GroupScreen',
      'StatsScreen',
      'UpdatesOverlay',
      'SettingsOverlay',
      'LoungeScreen',
    ];
    const reached = new Set(Array.from(startUp).flatMap((name) => dynamicImports(readAsset(name))));
    for (const screen of later) {
      const chunk = assetNames().find((f) => f.startsWith(`${screen}-`) && f.endsWith('.js'));
      expect(chunk, screen).toBeDefined();
      expect(startUp.has(chunk!), screen).toBe(false);
      expect(reached.has(chunk!), screen).toBe(true);
    }
    // The QR code library's own error text, from its mode checks.
    const startUpCode = Array.from(startUp, readAsset).join('\n');
    expect(assetNames().some((f) => f.endsWith('.js') && readAsset(f).includes('Invalid mode'))).toBe(true);
    expect(startUpCode).not.toContain('Invalid mode');
    // Nor the windowing library, which only the Library's games and later screens use.
    expect(assetNames().some((f) => f.endsWith('.js') && readAsset(f).includes('scrollToIndex'))).toBe(true);
    expect(startUpCode).not.toContain('scrollToIndex');
  });
});
