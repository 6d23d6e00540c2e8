import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge, type FakeBridge } from '../../../testing/fakeBridge';
import { defaultRemoteScript, type RemoteScript } from '../../../testing/fakeRemote';
import { flush } from '../../../testing/frame';
import { freshPage, renderPage } from '../../../testing/render';
import type { PairedDevice } from '../../../data/remote/types';
import { RemoteSection } from './RemoteSection';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

const device = (id: string, name: string, platform = 'ios'): PairedDevice => ({
  id,
  name,
  platform,
  pairedAt: 1_700_000_000,
  lastSeenAt: null,
});

const running = (extra: Partial<RemoteScript> = {}): RemoteScript => ({
  ...defaultRemoteScript(),
  status: { enabled: true, running: true, port: 47990, addresses: ['192.168.1.20'], connected: 1, error: null },
  ...extra,
});

async function showRemote(remote: RemoteScript): Promise<FakeBridge> {
  const page = freshPage({ remote });
  renderPage(<RemoteSection />, page.client);
  await flush(10);
  return page.fake;
}

async function pair() {
  fireEvent.click(screen.getByRole('button', { name: 'Pair a phone' }));
  await flush(10);
}

const qr = () => screen.queryByRole('img', { name: 'QR code for pairing a phone' });

describe('remote switch', () => {
  it('turns the server on and shows the connected line and the pairing button', async () => {
    const fake = await showRemote(defaultRemoteScript());
    expect(screen.queryByRole('button', { name: 'Pair a phone' })).toBeNull();
    fireEvent.click(screen.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ }));
    await flush(10);
    expect(fake.callsOf('remote_set_enabled').map((c) => c.args)).toEqual([{ enabled: true }]);
    expect(screen.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ })).toBeChecked();
    expect(screen.getByText('No phones connected \u00b7 192.168.1.20:47990')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Pair a phone' })).toBeInTheDocument();
  });

  it('shows the status error unchanged over the page message when the server fails to start', async () => {
    await showRemote({ ...defaultRemoteScript(), startError: 'Address <in use> on :47990' });
    fireEvent.click(screen.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent(/^Address <in use> on :47990$/);
    expect(screen.queryByRole('button', { name: 'Pair a phone' })).toBeNull();
  });

  it('without a status error a failed switch reads "Couldn\'t start Lumenhaven Remote."', async () => {
    const page = freshPage({ remote: defaultRemoteScript() });
    page.fake.fail('remote_set_enabled', 'io_error');
    renderPage(<RemoteSection />, page.client);
    await flush(10);
    fireEvent.click(screen.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent("Couldn't start Lumenhaven Remote.");
    expect(screen.getByRole('checkbox', { name: /Allow Lumenhaven Remote/ })).not.toBeChecked();
  });
});

describe('pairing', () => {
  it('ends with the first device that was not listed at the start', async () => {
    const fake = await showRemote(running({ devices: [device('a', 'Old phone')] }));
    await pair();
    expect(qr()).toHaveAttribute('width', '160');
    expect(screen.getByText('Works for one phone. Expires in 5:00.')).toBeInTheDocument();
    await flush(1000);
    expect(screen.getByText('Works for one phone. Expires in 4:59.')).toBeInTheDocument();

    fake.state.remote.nextDevices = [
      [device('a', 'Old phone'), device('b', '<b>Ada\u2019s phone</b>'), device('c', 'Tablet')],
    ];
    await flush(3000);
    expect(screen.getByRole('status')).toHaveTextContent('Paired <b>Ada\u2019s phone</b>.');
    expect(qr()).toBeNull();
    expect(screen.getByRole('button', { name: 'Pair a phone' })).toBeInTheDocument();
  });

  it('started before any device list arrived, takes the first list as the starting point', async () => {
    const page = freshPage({ remote: running({ devices: [device('a', 'Old phone')] }) });
    page.fake.hold('remote_devices_list');
    renderPage(<RemoteSection />, page.client);
    await flush(10);
    await pair();
    page.fake.release('remote_devices_list');
    await flush(10);
    expect(screen.getByText('Old phone')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
    expect(qr()).not.toBeNull();
    page.fake.state.remote.nextDevices = [[device('a', 'Old phone'), device('b', 'New phone')]];
    await flush(3000);
    expect(screen.getByRole('status')).toHaveTextContent('Paired New phone.');
  });

  it('a device appearing while no code is held gives no "Paired" line', async () => {
    const fake = await showRemote(running());
    fake.state.remote.nextDevices = [[device('b', 'Phone')]];
    await flush(3000);
    expect(screen.getByText('Phone')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('drops the panel as soon as the status stops saying running', async () => {
    const fake = await showRemote(running());
    await pair();
    expect(qr()).not.toBeNull();
    fake.state.remote.status = { ...fake.state.remote.status, enabled: false, running: false };
    await flush(3000);
    expect(qr()).toBeNull();
    fake.state.remote.status = { ...fake.state.remote.status, enabled: true, running: true };
    await flush(3000);
    expect(screen.getByRole('button', { name: 'Pair a phone' })).toBeInTheDocument();
  });

  it('"Cancel" drops the code and tells the program', async () => {
    const fake = await showRemote(running());
    await pair();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await flush(10);
    expect(fake.callsOf('remote_pair_cancel')).toHaveLength(1);
    expect(qr()).toBeNull();
    // Forgotten ids: a device arriving now does not count as paired.
    fake.state.remote.nextDevices = [[device('b', 'Phone')]];
    await flush(3000);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('expires at 0, and "New code" asks again and restarts the countdown', async () => {
    const fake = await showRemote(running({ pairExpiresIn: 3 }));
    await pair();
    await flush(3000);
    expect(screen.getByText('That code expired.')).toBeInTheDocument();
    expect(qr()).toBeNull();
    fake.state.remote.pairExpiresIn = 300;
    fireEvent.click(screen.getByRole('button', { name: 'New code' }));
    await flush(10);
    expect(fake.callsOf('remote_pair_start')).toHaveLength(2);
    expect(screen.getByText('Works for one phone. Expires in 5:00.')).toBeInTheDocument();
  });

  it('a refused start shows the pairing error and no panel', async () => {
    const fake = await showRemote(running());
    fake.fail('remote_pair_start', 'remote_off');
    await pair();
    expect(screen.getByRole('alert')).toHaveTextContent(
      "Couldn't start pairing. Try turning Lumenhaven Remote off and on.",
    );
    expect(qr()).toBeNull();
  });
});

describe('televisions and paired devices', () => {
  const tvs = [
    { ip: '192.168.1.50', name: 'Living Room', model: 'Roku Ultra', serial: 'S1', hasChannel: true },
    { ip: '192.168.1.51', name: 'Bedroom', model: 'Roku Express', serial: 'S2', hasChannel: false },
  ];

  it('finds televisions, sends to one, and lists it as paired', async () => {
    const fake = await showRemote(running({ tvs }));
    fireEvent.click(screen.getByRole('button', { name: 'Find TVs' }));
    await flush(10);
    expect(screen.getByText('Roku Ultra \u00b7 192.168.1.50')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Send to Bedroom' })).toBeNull();
    expect(screen.getByText('Install the Lumenhaven channel first')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Look again' })).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Send to Living Room' }));
    await flush(10);
    expect(fake.callsOf('remote_tv_send').map((c) => c.args)).toEqual([{ ip: '192.168.1.50', name: 'Living Room' }]);
    expect(screen.getByRole('status')).toHaveTextContent('Sent to Living Room.');
    expect(screen.getByText('Roku TV \u00b7 last seen just now')).toBeInTheDocument();
  });

  it.each([
    [
      'tv_control_off',
      'The TV refused. On the TV, turn on Settings \u2192 System \u2192 Advanced system settings \u2192 Control by mobile apps.',
    ],
    ['tv_busy', "Couldn't send to Living Room."],
  ])('a send refused with %s says so in amber', async (code, text) => {
    const fake = await showRemote(running({ tvs, tvSendError: code }));
    fireEvent.click(screen.getByRole('button', { name: 'Find TVs' }));
    await flush(10);
    fireEvent.click(screen.getByRole('button', { name: 'Send to Living Room' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('button', { name: 'Send to Living Room' })).toBeEnabled();
    expect(fake.state.remote.devices).toEqual([]);
  });

  it('keeps the last list when a search fails, and says when none were found', async () => {
    const fake = await showRemote(running({ tvs }));
    fireEvent.click(screen.getByRole('button', { name: 'Find TVs' }));
    await flush(10);
    fake.fail('remote_tvs_find', 'mdns_error');
    fireEvent.click(screen.getByRole('button', { name: 'Look again' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent("Couldn't search for TVs.");
    expect(screen.getByText('Living Room')).toBeInTheDocument();
    fake.state.remote.tvs = [];
    fireEvent.click(screen.getByRole('button', { name: 'Look again' }));
    await flush(10);
    expect(screen.getByText('No Roku TVs found.')).toBeInTheDocument();
  });

  it('removes a paired device and re-reads the list, also when the removal fails', async () => {
    const fake = await showRemote(
      running({ devices: [device('a', 'Phone', 'android'), device('b', 'Watch', 'wearos')] }),
    );
    expect(screen.getByText('wearos \u00b7 last seen never')).toBeInTheDocument();
    const reads = fake.callsOf('remote_devices_list').length;
    fake.fail('remote_device_remove', 'db_error');
    fireEvent.click(screen.getByRole('button', { name: 'Remove Phone' }));
    await flush(10);
    expect(fake.callsOf('remote_devices_list').length).toBe(reads + 1);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Phone' }));
    await act(() => flush(10));
    expect(fake.callsOf('remote_device_remove').map((c) => c.args)).toEqual([{ id: 'a' }, { id: 'a' }]);
    expect(screen.queryByText('Phone')).toBeNull();
    expect(screen.getByText('Watch')).toBeInTheDocument();
  });
});
