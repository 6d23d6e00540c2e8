import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameEntry } from '../../data/library/types';
import type { SettingsRecord } from '../../data/types';
import { removeFakeBridge, type FakeBridge, type Scenario } from '../../testing/fakeBridge';
import { lightingScenario } from '../../testing/fakeLighting';
import { flush } from '../../testing/frame';
import { freshPage, renderPage } from '../../testing/render';
import { LoungeScreen } from '../lounge';
import { loungeStore } from '../../data/state/lounge';
import type { ThemeProps } from '../lounge';
import { gameEntry } from '../../testing/builders';

/** A theme that only hands its focus callback to the test. */
let focus: ThemeProps['onFocusGame'] = () => {};
function FocusTheme(props: ThemeProps) {
  focus = props.onFocusGame;
  return null;
}

const game = gameEntry;

const library = { games: [10, 20, 30].map((id) => ({ ...game(id) })), fetched_at: 1, source: 'cache' as const };

async function mountLounge(scenario: Partial<Scenario>): Promise<{ fake: FakeBridge; unmount: () => void }> {
  const page = freshPage({ library, ...scenario });
  loungeStore.set({ active: true });
  const view = renderPage(<LoungeScreen themes={{ grid: FocusTheme }} />, page.client);
  for (let i = 0; i < 10; i++) await flush(5);
  return { fake: page.fake, unmount: view.unmount };
}

const following = (settings: Partial<SettingsRecord> = {}) =>
  lightingScenario({ lighting_trigger: 'big_screen', ...settings });
const selected = (fake: FakeBridge) => fake.callsOf('lighting_select').map((c) => c.args.appId ?? null);
const focusOn = (entry: GameEntry | null) => act(() => focus(entry));

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('Lounge lighting selection', () => {
  it('three focus changes within 400 ms send only the last, once; closing sends null once', async () => {
    const { fake, unmount } = await mountLounge(following());
    focusOn(game(10));
    await flush(150);
    focusOn(game(20));
    await flush(150);
    focusOn(game(30));
    await flush(399);
    expect(selected(fake)).toEqual([]);
    await flush(1);
    expect(selected(fake)).toEqual([30]);

    // Moving away and back within the delay leaves the last value sent standing.
    focusOn(game(10));
    await flush(100);
    focusOn(game(30));
    await flush(1000);
    expect(selected(fake)).toEqual([30]);

    unmount();
    await flush(1000);
    expect(selected(fake)).toEqual([30, null]);
  });

  it('a Battle.net game or no game sends none after a game; closing then sends nothing more', async () => {
    const { fake, unmount } = await mountLounge(following());
    focusOn(game(10));
    await flush(400);
    focusOn(game(-7, { bnet: { uid: 'wow' } as NonNullable<GameEntry['bnet']> }));
    await flush(400);
    focusOn(null);
    await flush(400);
    expect(selected(fake)).toEqual([10, null]);
    unmount();
    await flush(1000);
    expect(selected(fake)).toEqual([10, null]);
  });

  it.each<[string, Partial<Scenario>]>([
    ['the trigger is launch', lightingScenario({ lighting_trigger: 'launch' })],
    ['lighting is off', following({ lighting_enabled: false })],
    ['the feature is off', { ...following(), account: { ...following().account, enabledFeatures: [] } }],
  ])('sends nothing while %s', async (_name, scenario) => {
    const { fake, unmount } = await mountLounge(scenario);
    focusOn(game(10));
    await flush(1000);
    unmount();
    await flush(1000);
    expect(selected(fake)).toEqual([]);
  });
});
