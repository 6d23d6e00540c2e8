import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { UserRecord } from '../data/account/types';
import { removeFakeBridge } from '../testing/fakeBridge';
import { freshPage, renderPage } from '../testing/render';
import { defaultSettings } from '../testing/settingsDefaults';
import { decideGate, type GateInputs } from './decideGate';
import { Root } from './Root';

afterEach(removeFakeBridge);

const ada: UserRecord = {
  steam_id: '76561197960287930',
  persona_name: 'Ada',
  avatar_url: null,
  game_details_private: false,
  created_at: 1,
};

describe('gate decision', () => {
  const loaded = { keyStatus: false, user: false, settings: false };
  const base: GateInputs = { keyStatus: { present: true }, user: ada, onboardingCompleted: true, firstLoad: loaded };
  it.each([
    ['any first load', { firstLoad: { ...loaded, settings: true } }, 'loading'],
    ['everything passed', {}, 'frame'],
    ['onboarding open', { onboardingCompleted: false }, 'sharing'],
    ['failed settings query counts as no data', { onboardingCompleted: undefined }, 'sharing'],
    ['no user', { user: null }, 'signIn'],
    ['failed user query', { user: undefined }, 'signIn'],
    ['no key', { keyStatus: { present: false } }, 'welcome'],
    ['failed key status', { keyStatus: undefined }, 'welcome'],
  ] as const)('%s', (_case, change, gate) => {
    expect(decideGate({ ...base, ...change })).toBe(gate);
  });
});

describe('onboarding', () => {
  it('leads a new user from the key form through Steam sign-in and the sharing question to the frame', async () => {
    const page = freshPage({
      validateKey: (key) =>
        key === 'GOODKEY' ? { valid: true, error: null } : { valid: false, error: 'invalid_api_key' },
    });
    renderPage(<Root />, page.client);
    expect(screen.getByRole('status')).toHaveTextContent('Loading\u2026');
    await screen.findByRole('heading', { name: 'Welcome to Lumenhaven' });

    // The key page's address comes from the program's endpoints, shown without its scheme.
    fireEvent.click(screen.getByRole('button', { name: 'Get a key from community.steam.example/dev/apikey' }));
    await waitFor(() =>
      expect(page.fake.callsOf('open_external')).toEqual([
        { cmd: 'open_external', args: { url: 'https://community.steam.example/dev/apikey' } },
      ]),
    );

    const input = screen.getByPlaceholderText('Paste your Steam Web API key');
    const submit = screen.getByRole('button', { name: 'Validate & save' });
    expect(input).toHaveAttribute('type', 'password');
    fireEvent.change(input, { target: { value: '   ' } });
    expect(submit).toBeDisabled();

    fireEvent.change(input, { target: { value: ' BADKEY ' } });
    fireEvent.click(submit);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Steam rejected that key. Double-check you copied the entire string.',
    );
    expect(page.fake.callsOf('api_key_set')[0]?.args).toEqual({ key: ' BADKEY ' });
    expect(input).toHaveValue(' BADKEY ');

    fireEvent.change(input, { target: { value: 'GOODKEY' } });
    fireEvent.click(submit);
    const signIn = await screen.findByRole('button', { name: 'Sign in with Steam' });
    expect(screen.getByText('Your API key is saved. Sign in with Steam to see your library.')).toBeInTheDocument();

    fireEvent.click(signIn);
    await waitFor(() =>
      expect(page.fake.callsOf('open_external').slice(1)).toEqual([
        { cmd: 'open_external', args: { url: page.fake.state.signInUrl } },
      ]),
    );
    act(() => page.fake.emit('auth://error', 'openid_invalid'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Sign-in failed (openid_invalid). Please try again.');

    page.fake.state.user = ada;
    act(() => page.fake.emit('auth://signed-in', ada));
    await screen.findByRole('heading', { name: 'Help others estimate download times?' });
    expect(
      screen.getByText('You can change this any time from Settings \u2192 Share install sizes.'),
    ).toBeInTheDocument();
    // The platform named is the one the program sends, Linux included.
    expect(screen.getByText('What we send:').parentElement).toHaveTextContent(
      'What we send: the Steam app ID, the on-disk size in bytes, your platform (Linux, macOS or Windows), and a random anonymous ID generated the first time you run Lumenhaven.',
    );

    fireEvent.click(screen.getByRole('button', { name: 'No thanks' }));
    await screen.findByRole('tab', { name: 'Library' });
    const order = page.fake.calls
      .filter((c) => c.cmd === 'installation_sizes_opt_out' || c.args.key === 'onboarding_completed')
      .map((c) => c.cmd);
    expect(order).toEqual(['installation_sizes_opt_out', 'settings_set']);
    expect(page.fake.callsOf('installation_sizes_opt_out')[0]?.args).toEqual({ optOut: true });
    expect(page.fake.state.settings.onboarding_completed).toBe(true);
  });

  it.each([
    [
      'a code of the table',
      { valid: false, error: 'network_error' },
      null,
      'Could not reach Steam. Check your connection and try again.',
    ],
    ['an unknown code', { valid: false, error: 'weird' }, null, 'Error: weird'],
    ['no code', { valid: false, error: null }, null, 'Error: unknown_error'],
    ['a rejected call', null, 'internal_error', 'Unexpected error: internal_error'],
  ])('the key form shows %s', async (_case, result, rejection, shown) => {
    const page = freshPage();
    if (rejection) page.fake.fail('api_key_set', rejection);
    else page.fake.answer('api_key_set', () => result);
    renderPage(<Root />, page.client);
    fireEvent.change(await screen.findByPlaceholderText('Paste your Steam Web API key'), { target: { value: 'k' } });
    fireEvent.click(screen.getByRole('button', { name: 'Validate & save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
  });

  it('a later start goes from Loading straight to the frame; a failed onboarding write brings the question back', async () => {
    const later = freshPage({
      apiKeyPresent: true,
      user: ada,
      settings: { ...defaultSettings(), onboarding_completed: true },
    });
    const view = renderPage(<Root />, later.client);
    await screen.findByRole('tab', { name: 'Library' });
    expect(later.fake.callsOf('api_key_set')).toHaveLength(0);
    view.unmount();
    removeFakeBridge();

    const page = freshPage({ apiKeyPresent: true, user: ada });
    page.fake.answer('settings_set', (args) => {
      if (args.key === 'onboarding_completed') throw 'db_error';
      return null;
    });
    renderPage(<Root />, page.client);
    fireEvent.click(await screen.findByRole('button', { name: 'Share install sizes' }));
    await waitFor(() =>
      expect(page.fake.callsOf('settings_set').filter((c) => c.args.key === 'onboarding_completed')).toHaveLength(1),
    );
    expect(await screen.findByRole('button', { name: 'Share install sizes' })).toBeEnabled();
    expect(page.fake.callsOf('installation_sizes_opt_out')[0]?.args).toEqual({ optOut: false });
  });

  it('an error event behind the frame shows nothing until the sign-in screen returns; signing in again skips the question', async () => {
    const page = freshPage({
      apiKeyPresent: true,
      user: ada,
      settings: { ...defaultSettings(), onboarding_completed: true },
    });
    renderPage(<Root />, page.client);
    await screen.findByRole('tab', { name: 'Library' });
    act(() => page.fake.emit('auth://error', 'openid_timeout'));
    expect(screen.queryByText(/Sign-in failed/)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /Ada/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Sign out' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Sign-in failed (openid_timeout). Please try again.');

    page.fake.state.user = ada;
    act(() => page.fake.emit('auth://signed-in', ada));
    await screen.findByRole('tab', { name: 'Library' });
    expect(screen.queryByRole('heading', { name: 'Help others estimate download times?' })).toBeNull();
    expect(page.fake.callsOf('installation_sizes_opt_out')).toHaveLength(0);
  });
});
