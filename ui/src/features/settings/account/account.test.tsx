import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSignInScript, type SignInScript } from '../../../testing/fakeAccountSignIn';
import { removeFakeBridge, type FakeBridge } from '../../../testing/fakeBridge';
import { KeptScreen } from '../../../components/KeptScreen';
import { flush } from '../../../testing/frame';
import { freshPage, renderPage } from '../../../testing/render';
import { ApiKeyBlock } from './ApiKeyBlock';
import { ProductAccountBlock } from './ProductAccountBlock';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

function script(code: Partial<SignInScript['code']> = {}, polls: string[] = []): SignInScript {
  const base = defaultSignInScript();
  return { ...base, code: { ...base.code, ...code }, polls };
}

async function showPanel(signIn: SignInScript) {
  const page = freshPage({ signIn });
  const view = renderPage(<ProductAccountBlock />, page.client);
  await flush(10);
  fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
  await flush(10);
  return { fake: page.fake, view };
}

const polls = (fake: FakeBridge) => fake.callsOf('account_sign_in_poll').length;
const unreachableNote = /Can't reach lumenhaven\.app right now; still trying\./;

describe('device-code sign-in panel', () => {
  it('counts down from the lifetime of the code and shows its link, user code and QR image', async () => {
    const { fake } = await showPanel(script({ expiresIn: 600 }));
    expect(screen.getByText(/^Expires in 10:00\. Waiting for approval…$/)).toBeInTheDocument();
    expect(screen.getByText('lumenhaven.app/device')).toBeInTheDocument();
    expect(screen.getByText('WXYZ-2345')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'QR code for the sign-in link' }).getAttribute('src')).toMatch(
      /^data:image\/svg\+xml/,
    );
    await flush(1000);
    expect(screen.getByText(/^Expires in 9:59\./)).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Open in browser' }));
    await flush(0);
    expect(fake.callsOf('open_external').map((c) => c.args)).toEqual([
      { url: 'https://lumenhaven.app/device?code=WXYZ-2345' },
    ]);
  });

  it('reads "That code expired." at 0 while polling goes on until a poll answers expired', async () => {
    const { fake } = await showPanel(
      script({ expiresIn: 3, interval: 2 }, ['pending', 'pending', 'pending', 'expired']),
    );
    await flush(3000);
    expect(screen.getByText('That code expired.')).toBeInTheDocument();
    expect(screen.queryByRole('img', { name: 'QR code for the sign-in link' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Open in browser' })).toBeNull();
    expect(polls(fake)).toBe(1);
    await flush(6000);
    expect(polls(fake)).toBe(4);
    await flush(20_000);
    expect(polls(fake)).toBe(4);
    expect(screen.getByText('That code expired.')).toBeInTheDocument();
  });

  it('an "expired" answer ends the code before its countdown does', async () => {
    await showPanel(script({ expiresIn: 600, interval: 5 }, ['expired']));
    await flush(5000);
    expect(screen.getByText('That code expired.')).toBeInTheDocument();
  });

  it('notes an unreachable service after a failed poll and clears it with the next answer', async () => {
    const { fake } = await showPanel(script({ interval: 5 }, ['!network_error', 'pending']));
    await flush(5000);
    expect(screen.getByText(unreachableNote)).toBeInTheDocument();
    await flush(5000);
    expect(polls(fake)).toBe(2);
    expect(screen.queryByText(unreachableNote)).toBeNull();
  });

  it('an approval re-reads the account status and shows the signed-in device', async () => {
    const signIn = script({ interval: 5 }, ['pending', 'approved']);
    signIn.approvedAccount = { ...signIn.approvedAccount, deviceName: 'Den', features: ['lighting'], channel: 'live' };
    const { fake } = await showPanel(signIn);
    const statusReads = fake.callsOf('account_status').length;
    await flush(10_000);
    expect(fake.callsOf('account_status').length).toBeGreaterThan(statusReads);
    expect(screen.getByText('76561197960287930')).toBeInTheDocument();
    expect(screen.getByText('Den')).toBeInTheDocument();
    expect(screen.getByText('Game lighting')).toBeInTheDocument();
    expect(screen.getByText('Beta features are off in this build.')).toBeInTheDocument();
    expect(screen.queryByText('WXYZ-2345')).toBeNull();
    await flush(30_000);
    expect(polls(fake)).toBe(2);
  });

  it('"New code" replaces the panel with a fresh countdown and fresh flags', async () => {
    const { fake } = await showPanel(script({ expiresIn: 600, interval: 5 }, Array<string>(6).fill('!network_error')));
    await flush(30_000);
    expect(screen.getByText(/^Expires in 9:30\./)).toBeInTheDocument();
    expect(screen.getByText(unreachableNote)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'New code' }));
    await flush(10);
    expect(fake.callsOf('account_sign_in_start')).toHaveLength(2);
    expect(screen.getByText(/^Expires in 10:00\. Waiting for approval…$/)).toBeInTheDocument();
    expect(screen.queryByText(unreachableNote)).toBeNull();
  });

  it("keeps counting to the code's real expiry across a stretch hidden under the Lounge, without polling there", async () => {
    const page = freshPage({ signIn: script({ expiresIn: 600, interval: 5 }) });
    const view = renderPage(
      <KeptScreen visible>
        <ProductAccountBlock />
      </KeptScreen>,
      page.client,
    );
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await flush(10);
    view.rerender(
      <KeptScreen visible={false}>
        <ProductAccountBlock />
      </KeptScreen>,
    );
    await flush(60_000);
    expect(polls(page.fake)).toBe(0);
    view.rerender(
      <KeptScreen visible>
        <ProductAccountBlock />
      </KeptScreen>,
    );
    await flush(10);
    expect(screen.getByText(/^Expires in 9:00\./)).toBeInTheDocument();
  });

  it('stops every timer when the section goes away', async () => {
    const { fake, view } = await showPanel(script({ interval: 5 }));
    await flush(5000);
    expect(polls(fake)).toBe(1);
    view.unmount();
    await flush(60_000);
    expect(polls(fake)).toBe(1);
  });

  it('polls once a second when the service answers an interval of 0', async () => {
    const { fake } = await showPanel(script({ interval: 0 }));
    await flush(5000);
    expect(polls(fake)).toBe(5);
  });

  it('a failed start shows the alert and leaves "Sign in" usable', async () => {
    const page = freshPage();
    page.fake.fail('account_sign_in_start', 'network_error');
    renderPage(<ProductAccountBlock />, page.client);
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent("Couldn't reach lumenhaven.app. Try again in a moment.");
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
  });
});

describe('Steam Web API key form', () => {
  async function openForm(validKey: string) {
    const page = freshPage({
      apiKeyPresent: true,
      validateKey: (key) =>
        key === validKey ? { valid: true, error: null } : { valid: false, error: 'invalid_api_key' },
    });
    renderPage(<ApiKeyBlock />, page.client);
    await flush(10);
    expect(screen.getByText('API key: Saved')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Replace API key' }));
    return page.fake;
  }

  it('keeps "Save key" disabled for white space, shows a refusal, and closes after a valid key sent as typed', async () => {
    const fake = await openForm('GOODKEY');
    const field = screen.getByPlaceholderText('Paste new Steam Web API key');
    expect(field).toHaveAttribute('type', 'password');
    fireEvent.change(field, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Save key' })).toBeDisabled();

    fireEvent.change(field, { target: { value: 'WRONG' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save key' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent('Steam rejected that key. Your previous key is still active.');
    expect(field).toHaveValue('WRONG');

    fireEvent.change(field, { target: { value: ' GOODKEY ' } });
    fireEvent.submit(field);
    await flush(10);
    expect(fake.callsOf('api_key_set').map((c) => c.args.key)).toEqual(['WRONG', ' GOODKEY ']);
    expect(screen.queryByPlaceholderText('Paste new Steam Web API key')).toBeNull();
  });

  it('"Cancel" closes the form and empties the field', async () => {
    await openForm('GOODKEY');
    fireEvent.change(screen.getByPlaceholderText('Paste new Steam Web API key'), { target: { value: 'draft' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: 'Replace API key' }));
    expect(screen.getByPlaceholderText('Paste new Steam Web API key')).toHaveValue('');
  });

  it('both sign-outs call auth_sign_out with the forget flag', async () => {
    const page = freshPage({ apiKeyPresent: true });
    renderPage(<ApiKeyBlock />, page.client);
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out and forget key' }));
    await act(() => flush(10));
    expect(page.fake.callsOf('auth_sign_out').map((c) => c.args)).toEqual([
      { forgetApiKey: false },
      { forgetApiKey: true },
    ]);
    expect(screen.getByText('API key: Not set')).toBeInTheDocument();
  });
});
