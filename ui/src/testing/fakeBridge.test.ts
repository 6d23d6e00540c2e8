import { describe, expect, it } from 'vitest';
import { FakeBridge } from './fakeBridge';

describe('fake bridge argument checks follow the program texts', () => {
  it.each([
    [
      'app_price_refresh',
      { app_id: 570 },
      'invalid args `appId` for command `app_price_refresh`: command app_price_refresh missing required key appId',
    ],
    [
      'app_price_refresh',
      { appId: '570' },
      'invalid args `appId` for command `app_price_refresh`: invalid type: string "570", expected u32',
    ],
    [
      'app_price_refresh',
      { appId: 1.5 },
      'invalid args `appId` for command `app_price_refresh`: invalid type: floating point `1.5`, expected u32',
    ],
    [
      'app_price_refresh',
      { appId: -1 },
      'invalid args `appId` for command `app_price_refresh`: invalid value: integer `-1`, expected u32',
    ],
    [
      'app_price_refresh',
      { appId: 4294967296 },
      'invalid args `appId` for command `app_price_refresh`: invalid value: integer `4294967296`, expected u32',
    ],
    [
      'library_get',
      { forceRefresh: 'true' },
      'invalid args `forceRefresh` for command `library_get`: invalid type: string "true", expected a boolean',
    ],
    [
      'app_metadata_get',
      { appIds: 4 },
      'invalid args `appIds` for command `app_metadata_get`: invalid type: integer `4`, expected a sequence',
    ],
    [
      'app_metadata_get',
      { appIds: [4, 'x'] },
      'invalid args `appIds` for command `app_metadata_get`: invalid type: string "x", expected u32',
    ],
    [
      'open_steam_game',
      { appId: 4, action: 'Play' },
      'invalid args `action` for command `open_steam_game`: unknown variant `Play`, expected one of `details`, `play`, `install`, `downloads`, `news`, `controller`, `uninstall`',
    ],
    [
      'friend_add',
      { input: 12345 },
      'invalid args `input` for command `friend_add`: invalid type: integer `12345`, expected a string',
    ],
    [
      'tray_playing_set',
      { name: 5 },
      'invalid args `name` for command `tray_playing_set`: invalid type: integer `5`, expected a string',
    ],
    [
      'settings_set',
      { key: 'theme_accent' },
      'invalid args `value` for command `settings_set`: command settings_set missing required key value',
    ],
    ['no_such_command', {}, 'Command no_such_command not found'],
  ])('%s %j', async (cmd, args, text) => {
    const fake = new FakeBridge();
    await expect(fake.invoke(cmd, args)).rejects.toBe(text);
  });

  it('accepts what the program accepts: absent or null optional arguments, extra keys', async () => {
    const fake = new FakeBridge();
    fake.answer('app_price_refresh', () => null);
    await expect(fake.invoke('tray_playing_set', {})).resolves.toBeNull();
    await expect(fake.invoke('tray_playing_set', { name: null })).resolves.toBeNull();
    await expect(fake.invoke('app_price_refresh', { appId: 570, extra: true })).resolves.toBeNull();
  });
});

describe('fake bridge scenario', () => {
  it('fails a command the given number of times, then answers again, and logs every call', async () => {
    const fake = new FakeBridge();
    fake.fail('settings_get', 'db_error', 2);

    await expect(fake.invoke('settings_get', {})).rejects.toBe('db_error');
    await expect(fake.invoke('settings_get', {})).rejects.toBe('db_error');
    await expect(fake.invoke('settings_get', {})).resolves.toMatchObject({ theme_accent: 'sky' });
    expect(fake.callsOf('settings_get')).toHaveLength(3);
  });

  it('settings_set validates like the settings table and stores the typed value', async () => {
    const fake = new FakeBridge();
    await expect(fake.invoke('settings_set', { key: 'theme_accent', value: 'teal' })).rejects.toBe('invalid_value');
    await expect(fake.invoke('settings_set', { key: 'no_such', value: '1' })).rejects.toBe('unknown_key');
    await fake.invoke('settings_set', { key: 'onboarding_completed', value: '1' });
    await fake.invoke('settings_set', { key: 'machine_name', value: '   ' });
    expect(fake.state.settings.onboarding_completed).toBe(true);
    expect(fake.state.settings.machine_name).toBeNull();
  });

  it('refuses a command it has no handler for, naming it, so that a missing fake fails', async () => {
    const fake = new FakeBridge();
    await expect(fake.invoke('error_log_reveal', {})).rejects.toBe(
      'the fake program has no handler for error_log_reveal',
    );
    await expect(fake.invoke('plugin:tray|set_icon', {})).rejects.toBe('Command plugin:tray|set_icon not supported');
    fake.answer('error_log_reveal', () => []);
    await expect(fake.invoke('error_log_reveal', {})).resolves.toEqual([]);
  });

  it('delivers emitted events to listeners until they unlisten', async () => {
    const fake = new FakeBridge();
    const got: unknown[] = [];
    const stop = await fake.listen('auth://error', (p) => got.push(p));
    fake.emit('auth://error', 'openid_invalid');
    stop();
    fake.emit('auth://error', 'later');
    expect(got).toEqual(['openid_invalid']);
  });
});
