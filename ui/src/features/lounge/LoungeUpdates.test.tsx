import { act, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatch, type LoungeAction } from '../../input/actions';
import { removeFakeBridge, type Scenario } from '../../testing/fakeBridge';
import { flush } from '../../testing/frame';
import { freshPage, renderPage } from '../../testing/render';
import { battlenetUpdate, connectedStatus, steamUpdate } from '../../testing/builders';
import { LoungeUpdates } from './LoungeUpdates';

const GIB = 1073741824;
const send = (action: LoungeAction) => act(() => dispatch(action));

let closed = 0;
function mount(scenario: Partial<Scenario>) {
  closed = 0;
  const page = freshPage({
    installed: [
      steamUpdate(10, 'Alpha', { bytes_to_download: 2 * GIB }),
      steamUpdate(20, 'Bravo', { bytes_to_download: GIB }),
    ],
    battlenet: [battlenetUpdate('ow', 'Overwatch')],
    ...scenario,
  });
  renderPage(<LoungeUpdates art={() => undefined} onClose={() => (closed += 1)} />, page.client);
  return page.fake;
}

const hints = () => Array.from(document.querySelectorAll('.lounge-hint')).map((h) => h.textContent);
const selectedName = () => document.querySelector('.lounge-update-row.selected .lounge-update-name')?.textContent;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('the Lounge updates screen', () => {
  it('connected: moves within the list, runs the selected action, updates all and opens patch notes', async () => {
    const fake = mount({ directStatus: [connectedStatus] });
    await flush(10);
    expect(screen.getByRole('heading')).toHaveTextContent('3 pending updates');
    expect(selectedName()).toBe('Alpha');
    expect(hints()).toEqual(['ASelect', 'XUpdate all', 'YPatch notes', 'BBack']);
    send('up');
    expect(selectedName()).toBe('Alpha');
    send('down');
    send('confirm');
    send('secondary');
    send('sort');
    await flush(10);
    expect(fake.callsOf('steam_update_start').map((c) => c.args.appIds)).toEqual([[20], [10, 20]]);
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 20, action: 'news' }]);
    send('down');
    send('down');
    expect(selectedName()).toBe('Overwatch');
    // No patch notes for a Battle.net entry.
    expect(hints()).toEqual(['ASelect', 'XUpdate all', 'BBack']);
    send('sort');
    send('confirm');
    await flush(10);
    expect(fake.callsOf('open_steam_game')).toHaveLength(1);
    expect(fake.callsOf('open_battlenet_game').map((c) => c.args)).toEqual([{ uid: 'ow', action: 'details' }]);
    send('menu');
    expect(closed).toBe(1);
  });

  it('not connected: the note, no update all, and a failure as an alert', async () => {
    const fake = mount({ openSteamError: 'steam_not_installed' });
    await flush(10);
    expect(screen.getByText(/Steam updates open in Steam\. To start them here/)).toBeInTheDocument();
    expect(hints()).toEqual(['ASelect', 'YPatch notes', 'BBack']);
    send('secondary');
    send('confirm');
    await flush(10);
    expect(fake.callsOf('steam_update_start')).toEqual([]);
    expect(fake.callsOf('open_steam_game').map((c) => c.args)).toEqual([{ appId: 10, action: 'downloads' }]);
    expect(screen.getByRole('alert')).toHaveTextContent("Steam isn't installed on this machine.");
    send('back');
    expect(closed).toBe(1);
  });

  it('an empty list shows the up-to-date heading, no note and only Back', async () => {
    mount({ installed: [], battlenet: [], directStatus: [{ ...connectedStatus, connected: false }] });
    await flush(10);
    expect(screen.getByRole('heading')).toHaveTextContent('Everything is up to date');
    expect(screen.queryByText(/restart/)).toBeNull();
    expect(hints()).toEqual(['BBack']);
  });
});
