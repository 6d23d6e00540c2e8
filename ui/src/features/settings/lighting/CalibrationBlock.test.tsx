import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CalibrationView } from '../../../data/lighting/types';
import { removeFakeBridge, type FakeBridge } from '../../../testing/fakeBridge';
import { lightingScenario } from '../../../testing/fakeLighting';
import { flush } from '../../../testing/frame';
import { freshPage, renderPage } from '../../../testing/render';
import { LightingSection } from './LightingSection';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

/** Lets chained answers (settings, then discovery) arrive and render: 50 ms of the fake clock. */
async function settle() {
  for (let i = 0; i < 10; i++) await flush(5);
}

const STORED = [{ source: 'icue', device_id: 'h150', fan: 0, gain: [0.8, 1, 0.5] }];

async function mount(): Promise<{ fake: FakeBridge; unmount: () => void }> {
  const page = freshPage(lightingScenario({ lighting_sources: ['icue', 'aura'] }));
  const view = renderPage(<LightingSection />, page.client);
  await settle();
  return { fake: page.fake, unmount: view.unmount };
}

const views = (fake: FakeBridge) =>
  fake.callsOf('lighting_calibrate').map((c) => c.args.view as CalibrationView | null);
const block = () => within(screen.getByRole('heading', { name: 'Match colours' }).closest('section') as HTMLElement);
const slider = (channel: string) => screen.getByRole('slider', { name: `${channel} strength` }) as HTMLInputElement;

async function open() {
  fireEvent.click(block().getByRole('button', { name: 'Match colours' }));
  await settle();
}

describe('colour calibration', () => {
  it('closed: counts the stored corrections; the button waits for the calibration to answer', async () => {
    const page = freshPage(lightingScenario({ lighting_sources: ['icue'] }));
    page.fake.hold('lighting_calibration_get');
    renderPage(<LightingSection />, page.client);
    await settle();
    expect(block().getByRole('button', { name: 'Match colours' })).toBeDisabled();
    page.fake.release('lighting_calibration_get');
    await settle();
    expect(block().getByRole('button', { name: 'Match colours' })).toBeEnabled();
    expect(
      block().getByText(
        'If some lights show a colour differently from the rest, turn down their red, green or blue until they match. 1 saved correction.',
      ),
    ).toBeInTheDocument();
  });

  it('opening and closing unchanged sends the view, then null once, and the button reads "Close"', async () => {
    const { fake } = await mount();
    await open();
    expect(views(fake)).toEqual([{ color: '#ff00ff', corrections: STORED, only: null }]);
    expect(
      screen.getByText(/^Everything is showing magenta\. Start here: balance red against blue\. Pick the lights/),
    ).toBeInTheDocument();
    fireEvent.click(block().getByRole('button', { name: 'Close' }));
    await flush(60_000);
    expect(views(fake)).toEqual([{ color: '#ff00ff', corrections: STORED, only: null }, null]);
  });

  it('sends the view every 30 s and on each change, and null once when the section goes away', async () => {
    const { fake, unmount } = await mount();
    await open();
    await flush(29_900);
    expect(views(fake)).toHaveLength(1);
    await flush(100);
    expect(views(fake)).toHaveLength(2);
    fireEvent.click(screen.getByRole('radio', { name: 'White' }));
    await settle();
    expect(views(fake).map((v) => v?.color)).toEqual(['#ff00ff', '#ff00ff', '#ffffff']);
    // Selecting without "Light only the selected ones" leaves the view as it was.
    fireEvent.click(screen.getByRole('button', { name: 'K70 Keyboard, whole device' }));
    await settle();
    expect(views(fake)).toHaveLength(3);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Light only the selected ones' }));
    await settle();
    expect(views(fake).at(-1)?.only).toEqual([{ source: 'icue', device_id: 'k70', fan: 0 }]);

    unmount();
    await flush(90_000);
    expect(views(fake)).toHaveLength(5);
    expect(views(fake).at(-1)).toBeNull();
  });

  it('sliders show the first selected gains and change every selected target only; Save stores the list', async () => {
    const { fake } = await mount();
    await open();
    expect(slider('Red')).toBeDisabled();
    expect(screen.getByText('Select a device or fan to adjust it.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Reset selected' })).toBeDisabled();

    // Fan 2 of the cooler has no correction of its own: it shows the whole device's.
    fireEvent.click(screen.getByRole('button', { name: 'H150i Cooler, fan 2' }));
    fireEvent.click(screen.getByRole('button', { name: 'RTX Card, whole device' }));
    expect(screen.getByRole('button', { name: 'H150i Cooler, whole device' })).toHaveTextContent('All');
    expect(screen.getByRole('button', { name: 'K70 Keyboard, whole device' })).toHaveTextContent('Select');
    expect([slider('Red').value, slider('Green').value, slider('Blue').value]).toEqual(['80', '100', '50']);
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();

    fireEvent.change(slider('Green'), { target: { value: '40' } });
    await settle();
    const expected = [
      ...STORED,
      { source: 'icue', device_id: 'h150', fan: 2, gain: [0.8, 0.4, 0.5] },
      { source: 'aura', device_id: 'gpu', fan: 0, gain: [1, 0.4, 1] },
    ];
    expect(views(fake).at(-1)?.corrections).toEqual(expected);
    expect(slider('Green').value).toBe('40');
    expect(screen.getByRole('button', { name: 'Discard and close' })).toBeInTheDocument();

    fake.fail('lighting_calibration_set', 'db_error');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(screen.getByText("Couldn't save these corrections.")).toBeInTheDocument();
    expect(views(fake).at(-1)?.corrections).toEqual(expected);

    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(fake.state.lighting.calibration).toEqual(expected);
    expect(screen.getByRole('button', { name: 'Close' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
  });

  it('"Reset selected" drops the selected corrections; "Discard and close" keeps the stored list', async () => {
    const { fake } = await mount();
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'H150i Cooler, whole device' }));
    fireEvent.click(screen.getByRole('button', { name: 'Reset selected' }));
    await settle();
    expect(views(fake).at(-1)?.corrections).toEqual([]);
    expect([slider('Red').value, slider('Green').value, slider('Blue').value]).toEqual(['100', '100', '100']);
    fireEvent.click(screen.getByRole('button', { name: 'Discard and close' }));
    await settle();
    expect(views(fake).at(-1)).toBeNull();
    expect(fake.callsOf('lighting_calibration_set')).toHaveLength(0);
    expect(block().getByText(/1 saved correction\.$/)).toBeInTheDocument();
  });

  it('a failing lighting_calibrate shows nothing and the feed goes on', async () => {
    const { fake } = await mount();
    fake.fail('lighting_calibrate', 'not_enabled', 2);
    await open();
    await flush(30_000);
    expect(views(fake)).toHaveLength(2);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
