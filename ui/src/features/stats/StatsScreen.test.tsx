import { act, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { MachinesResult } from '../../data/account/types';
import { keys } from '../../data/keys';
import { removeFakeBridge, type Scenario } from '../../testing/fakeBridge';
import { installed } from '../../testing/frame';
import { freshPage, renderPage } from '../../testing/render';
import { defaultSettings } from '../../testing/settingsDefaults';
import { StatsScreen } from './StatsScreen';

const now = Math.floor(Date.now() / 1000);
const DAY = 86400;
const GIB = 1073741824;

const machines: MachinesResult = {
  this_client_id: 'me',
  machines: [
    { client_id: 'mac', machine_name: 'Studio', platform: 'macos', updated_at: now - 50 * 3600, games: [] },
    {
      client_id: 'me',
      machine_name: 'Desk',
      platform: 'linux',
      updated_at: now - 5400,
      games: [{ app_id: 620, last_played: now - 2 * DAY }],
    },
    {
      client_id: 'deck',
      machine_name: 'Deck',
      platform: 'steamos',
      updated_at: now - 60,
      games: [{ app_id: 99, last_played: now }],
    },
  ],
};

function mount(scenario: Partial<Scenario>, playSync = true) {
  const page = freshPage({ settings: { ...defaultSettings(), play_sync_enabled: playSync }, machines, ...scenario });
  renderPage(<StatsScreen />, page.client);
  return page;
}

afterEach(() => removeFakeBridge());

describe('Stats tab', () => {
  it('loads, then shows the figures, the machines and the recent list', async () => {
    const page = mount(
      {
        installed: [
          installed(620, { name: 'Portal 2', size_bytes: 3 * GIB, last_played: now - 2 * DAY }),
          installed(730, { name: '', fully_installed: false, size_bytes: GIB, last_played: now - 5 * DAY }),
          installed(8, { name: 'Old', size_bytes: GIB, last_played: now - 40 * DAY }),
        ],
      },
      true,
    );
    page.fake.hold('installed_games_get');
    expect(await screen.findByRole('status', { name: 'Loading library' })).toBeInTheDocument();
    page.fake.release('installed_games_get');

    const figures = await screen.findAllByText(/^(Installed games|Played · last 30 days|On disk)$/);
    expect(figures.map((f) => f.previousSibling?.textContent)).toEqual(['2', '2', '4.0 GB']);
    const cards = within(await screen.findByRole('region', { name: 'Your machines' })).getAllByRole('listitem');
    expect(cards.map((c) => c.textContent)).toEqual([
      'DeckSteam DeckApp 99 · Todaysynced just now',
      'DeskThis machinePortal 2 · 2 days agosynced 1h ago',
      'StudiomacOSNothing played yetsynced 2d ago',
    ]);
    const recent = Array.from(document.querySelectorAll('.recent-list > li'));
    expect(recent.map((r) => r.textContent)).toEqual([
      'Portal 22 days ago · 3.0 GB on disk',
      'App 7305 days ago · 1.0 GB on disk',
    ]);
  });

  it.each<[string, Partial<Scenario>, boolean, (page: ReturnType<typeof mount>) => void]>([
    [
      'play sync off, even with machines cached',
      {},
      false,
      (page) => page.client.setQueryData(keys.machines, machines),
    ],
    ['machines query failed', {}, true, (page) => page.fake.fail('machines_list', 'network_error')],
    [
      'no machine played anything',
      { machines: { this_client_id: 'me', machines: [{ ...machines.machines[0]! }] } },
      true,
      () => {},
    ],
  ])('hides "Your machines": %s', async (_case, scenario, playSync, prepare) => {
    const page = mount({ installed: [installed(620, { last_played: now })], ...scenario }, playSync);
    act(() => prepare(page));
    await screen.findByText('Played in the last 30 days');
    await waitFor(() => expect(page.fake.callsOf('installed_games_get')).toHaveLength(1));
    if (playSync) await waitFor(() => expect(page.fake.callsOf('machines_list').length).toBeGreaterThan(0));
    expect(screen.queryByRole('region', { name: 'Your machines' })).toBeNull();
  });

  it.each<[string, Partial<Scenario>, boolean]>([
    ['an empty list', { installed: [] }, false],
    ['a failed query', {}, true],
  ])('says nothing is installed for %s', async (_case, scenario, fail) => {
    const page = mount(scenario);
    if (fail) page.fake.fail('installed_games_get', 'io_error', 2);
    expect(
      await screen.findByText(/^No installed Steam games found on this machine\./, {}, { timeout: 5000 }),
    ).toBeInTheDocument();
  });

  it('with nothing played lately, says so and shows a dash on disk', async () => {
    mount({ installed: [installed(1, { size_bytes: null, last_played: now - 31 * DAY })] });
    expect(
      await screen.findByText('None of your installed games have been played in the last 30 days.'),
    ).toBeInTheDocument();
    expect(screen.getByText('On disk').previousSibling).toHaveTextContent('—');
  });
});
