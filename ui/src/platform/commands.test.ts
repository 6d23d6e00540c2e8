// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { describe, expect, expectTypeOf, it } from 'vitest';
import { invokeCommand, type ArgsOf } from './commands';

const uiRoot = resolve(__dirname, '../..');

describe('command argument types', () => {
  it('is current with commands.json', () => {
    // Exits non-zero, failing the test, when commandTable.ts lags behind the command list.
    expect(() =>
      execFileSync(process.execPath, ['scripts/commandTypes.mjs', '--check'], { cwd: uiRoot }),
    ).not.toThrow();
  });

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
