import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, beforeAll } from 'vitest';
import { loungeActions } from '../../data/state/lounge';
import { removeFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { defaultRemoteScript } from '../../testing/fakeRemote';
import { flush, mountFrame, loadLaterParts } from '../../testing/frame';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function openSettings() {
  fireEvent.click(screen.getByRole('button', { name: /Ada/ }));
  fireEvent.click(screen.getByRole('menuitem', { name: 'Settings' }));
  await flush(10);
}

const sections = () => within(screen.getByRole('tablist', { name: 'Settings sections' }));
const chosenSection = () => sections().getByRole('tab', { selected: true }).textContent;
const choose = async (name: string) => {
  fireEvent.click(sections().getByRole('tab', { name }));
  await flush(10);
};

beforeAll(() => loadLaterParts());

describe('settings overlay frame', () => {
  it('opens on Account, closes on Escape or its button, and opens on Account again', async () => {
    mountFrame();
    await flush(10);
    await openSettings();
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
    expect(chosenSection()).toBe('Account');
    expect(
      sections()
        .getAllByRole('tab')
        .map((t) => t.textContent),
    ).toEqual(['Account', 'Appearance', 'Notifications', 'Connection', 'Remote', 'Privacy']);
    await choose('Privacy');
    expect(screen.getByRole('heading', { name: 'Share install sizes' })).toBeInTheDocument();

    fireEvent.keyDown(document.body, { key: 'Escape' });
    await flush(10);
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
    expect(screen.getByRole('tab', { name: 'Library' })).toBeInTheDocument();

    await openSettings();
    expect(chosenSection()).toBe('Account');
    fireEvent.click(screen.getByRole('button', { name: 'Close settings' }));
    await flush(10);
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
  });

  it('an Escape taken by the region drop-down closes only the drop-down', async () => {
    mountFrame();
    await flush(10);
    await openSettings();
    fireEvent.click(screen.getByRole('button', { name: 'Store region' }));
    const menu = screen.getByRole('menu', { name: 'Store region' });
    fireEvent.keyDown(within(menu).getByRole('menuitemradio', { name: 'Automatic' }), { key: 'Escape' });
    await flush(10);
    expect(screen.queryByRole('menu', { name: 'Store region' })).toBeNull();
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
  });

  it('shows Lighting only with the feature, and falls back to Account when the feature goes away', async () => {
    const fake = mountFrame({
      account: {
        signedIn: true,
        steamId: '1',
        deviceName: 'Den',
        features: ['lighting'],
        enabledFeatures: ['lighting'],
        channel: 'beta',
      },
    });
    await flush(10);
    await openSettings();
    await choose('Lighting');
    expect(chosenSection()).toBe('Lighting');

    fake.state.account = { ...fake.state.account, features: [], enabledFeatures: [] };
    act(() => fake.emit('account-changed'));
    await flush(10);
    expect(sections().queryByRole('tab', { name: 'Lighting' })).toBeNull();
    expect(chosenSection()).toBe('Account');
  });
});

describe('remote polling', () => {
  const remoteCalls = (fake: FakeBridge) =>
    fake.callsOf('remote_status').length + fake.callsOf('remote_devices_list').length;

  it('polls status and devices every 3 s only while Remote is the shown section and the frame is shown', async () => {
    const fake = mountFrame({ remote: defaultRemoteScript() });
    await flush(10);
    await openSettings();
    expect(remoteCalls(fake)).toBe(0);
    await choose('Remote');
    expect(remoteCalls(fake)).toBe(2);
    await flush(3000);
    expect(remoteCalls(fake)).toBe(4);
    await flush(3000);
    expect(remoteCalls(fake)).toBe(6);

    await choose('Privacy');
    await flush(12_000);
    expect(remoteCalls(fake)).toBe(6);

    await choose('Remote');
    const back = remoteCalls(fake);
    act(() => loungeActions.setActive(true));
    await flush(12_000);
    // At most the refetch that coming back to the section started.
    expect(remoteCalls(fake) - back).toBeLessThanOrEqual(2);
    const hidden = remoteCalls(fake);
    await flush(12_000);
    expect(remoteCalls(fake)).toBe(hidden);
  });
});
