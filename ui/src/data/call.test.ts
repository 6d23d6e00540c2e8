import { afterEach, describe, expect, expectTypeOf, it } from 'vitest';
import { invokeCommand } from '../platform/commands';
import { installFakeBridge, removeFakeBridge } from '../testing/fakeBridge';
import { call } from './call';
import type { Poll } from './group/types';
import type { LibraryResult } from './library/types';
import type { SettingsRecord } from './types';

afterEach(removeFakeBridge);

describe('the typed call', () => {
  it('hands the arguments to the program and resolves with its answer', async () => {
    const fake = installFakeBridge({ library: { games: [], fetched_at: 42, source: 'cache' } });
    await expect(call('library_get', { forceRefresh: false })).resolves.toMatchObject({ fetched_at: 42 });
    expect(fake.callsOf('library_get').map((c) => c.args)).toEqual([{ forceRefresh: false }]);
  });

  // Checked by the compiler (npm run build type-checks the tests); the calls are never made.
  it('types the reply by the command name and checks the arguments whatever the reply', () => {
    const unsent = () => {
      expectTypeOf(call('library_get', { forceRefresh: true })).resolves.toEqualTypeOf<LibraryResult>();
      expectTypeOf(call('settings_get')).resolves.toEqualTypeOf<SettingsRecord>();
      expectTypeOf(call('poll_create', { input: {} })).resolves.toEqualTypeOf<Poll>();
      expectTypeOf(call('open_external', { url: 'x' })).resolves.toBeNull();
      expectTypeOf(call('app_metadata_refresh', { appIds: [] })).resolves.toBeUnknown();
      // @ts-expect-error poll_create takes its record as "input"
      void call('poll_create', { pollId: 'x' });
      // @ts-expect-error a reply type does not switch the argument check off: there is no type parameter for it
      void invokeCommand<number>('poll_create', { pollId: 'x' });
      // @ts-expect-error the arguments are required
      void call('open_external');
    };
    expectTypeOf(unsent).returns.toBeVoid();
  });
});
