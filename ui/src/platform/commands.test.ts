// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterEach, describe, expect, expectTypeOf, it } from 'vitest';
import { invokeCommand, type ArgsOf } from './commands';

const uiRoot = resolve(__dirname, '../..');

/** Runs the type generator on a page tree; its error text, or null when it succeeds. */
function generate(root: string, ...flags: string[]): string | null {
  try {
    execFileSync(process.execPath, ['scripts/commandTypes.mjs', '--root', root, ...flags], {
      cwd: uiRoot,
      stdio: 'pipe',
    });
    return null;
  } catch (error) {
    return String((error as { stderr: Buffer }).stderr);
  }
}

describe('generated types', () => {
  it('are current with commands.json and settingsTable.json', () => {
    // Exits non-zero when commandTable.ts, replies.ts or the settings record lags behind its list.
    expect(generate(uiRoot, '--check')).toBeNull();
  });

  describe('on a planted tree', () => {
    let root = '';
    const put = (path: string, text: string) => {
      mkdirSync(dirname(join(root, path)), { recursive: true });
      writeFileSync(join(root, path), text);
    };
    const read = (path: string) => readFileSync(join(root, path), 'utf8');
    const plant = (reply: string) => {
      root = mkdtempSync(join(tmpdir(), 'command-types-'));
      const args = [{ key: 'id', type: 'text' }];
      put('src/platform/commands.json', JSON.stringify({ thing_get: { mode: 'sync', reply, args } }));
      put('src/data/settings/settingsTable.json', JSON.stringify({ shade: { type: 'Shade | null' } }));
      put('src/data/things/types.ts', 'export interface Thing {\n  id: string;\n}\nexport type Shade = string;\n');
      put('src/data/types.ts', "export type { Thing } from './things/types';\nexport interface Other {}\n");
    };
    afterEach(() => rmSync(root, { recursive: true, force: true }));

    it('imports each named type from the file that declares it', () => {
      plant('{ things: Thing[]; other: Other | null }');
      expect(generate(root)).toBeNull();
      expect(read('src/data/replies.ts')).toContain(
        "import type { Thing } from './things/types';\nimport type { Other } from './types';\n",
      );
      expect(read('src/data/replies.ts')).toContain('  thing_get: { things: Thing[]; other: Other | null };\n');
      expect(read('src/data/settings/record.ts')).toContain("import type { Shade } from '../things/types';");
      expect(read('src/data/settings/record.ts')).toContain('  shade: Shade | null;\n');
      expect(generate(root, '--check')).toBeNull();
    });

    it('fails naming the command whose reply type is exported nowhere', () => {
      plant('Thing | Missing');
      expect(generate(root)).toContain('thing_get is typed Thing | Missing: Missing is not a type exported');
    });

    it('fails the check when a generated file differs from its list', () => {
      plant('Thing');
      expect(generate(root)).toBeNull();
      put('src/data/replies.ts', read('src/data/replies.ts').replace('thing_get: Thing;', 'thing_get: unknown;'));
      expect(generate(root, '--check')).toContain('replies.ts is not current');
    });
  });
});

describe('command argument types', () => {
  // Checked by the compiler (npm run build type-checks the tests); the calls are never made.
  it('derives each argument object from the command list', () => {
    expectTypeOf<ArgsOf<'open_steam_game'>>().toEqualTypeOf<{
      appId: number;
      action: 'details' | 'play' | 'install' | 'downloads' | 'news' | 'controller' | 'uninstall';
    }>();
    expectTypeOf<ArgsOf<'tray_playing_set'>>().toEqualTypeOf<{ name?: string | null }>();
    expectTypeOf<ArgsOf<'lighting_theme_set'>>().toEqualTypeOf<{ appId: number; theme?: unknown }>();
    expectTypeOf<ArgsOf<'app_metadata_get'>>().toEqualTypeOf<{ appIds: number[] }>();
    expectTypeOf<ArgsOf<'lighting_calibration_set'>>().toEqualTypeOf<{ corrections: unknown[] }>();
    expectTypeOf<ArgsOf<'settings_get'>>().toEqualTypeOf<Record<string, never>>();

    const unsent = () => {
      void invokeCommand('library_get', { forceRefresh: true });
      void invokeCommand('settings_get');
      // @ts-expect-error the program names it appId
      void invokeCommand('app_price_refresh', { app_id: 570 });
      // @ts-expect-error not one of the actions
      void invokeCommand('open_steam_game', { appId: 570, action: 'launch' });
      // @ts-expect-error arguments are required
      void invokeCommand('auth_sign_out');
      // @ts-expect-error no such command
      void invokeCommand('no_such_command');
    };
    expectTypeOf(unsent).returns.toBeVoid();
  });
});
