import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Theme } from '../../data/lighting/types';
import { keys } from '../../data/keys';
import { removeFakeBridge, type Scenario } from '../../testing/fakeBridge';
import { EMPTY_PALETTE_APP, lightingScenario, PALETTE_APP, THEMED_APP } from '../../testing/fakeLighting';
import { freshPage, renderPage } from '../../testing/render';
import type { DetailsRecord } from '../details';
import { GameDetailsDialog } from '../details';

afterEach(removeFakeBridge);

const record = (appId: number, extra: Partial<DetailsRecord> = {}): DetailsRecord => ({
  appId,
  name: `Game ${appId}`,
  sizeBytes: null,
  isInstalled: false,
  multiplayerStatus: 'unknown',
  hasPendingUpdate: false,
  isOwned: true,
  ...extra,
});

const stored: Theme = { effect: 'breathing', colors: ['#123456'], brightness: 50 };
const noMark = { appId: null, set: () => {} };

async function open(
  appId: number,
  { flag = false, scenario = lightingScenario(), prepare = (_f: ReturnType<typeof freshPage>['fake']) => {} } = {},
) {
  const page = freshPage(scenario as Partial<Scenario>);
  prepare(page.fake);
  renderPage(
    <GameDetailsDialog
      open
      record={record(appId)}
      onClose={() => {}}
      startWithLightingEditor={flag}
      updateMark={noMark}
    />,
    page.client,
  );
  await screen.findByRole('region', { name: 'Lighting' });
  return page;
}

const section = () => within(screen.getByRole('region', { name: 'Lighting' }));
const dots = () =>
  Array.from(document.querySelectorAll('.lighting-summary .colour-dot')).map((d) => d.getAttribute('data-colour'));

describe('details lighting summary', () => {
  it.each([
    ['its own theme', THEMED_APP, null, 'Sync to screen', ['#ff8800', '#00ff88']],
    ['auto colours from the art', PALETTE_APP, stored, "Auto, from the game's art", ['#112233', '#445566', '#778899']],
    ['an empty palette falls to the default theme', EMPTY_PALETTE_APP, stored, 'Uses the default theme', []],
    ['nothing at all', EMPTY_PALETTE_APP, null, 'No theme: your lights stay as they are', []],
  ])('%s', async (_name, appId, defaultTheme, text, colours) => {
    await open(appId, { scenario: lightingScenario({ lighting_default_theme: defaultTheme }) });
    await waitFor(() => expect(document.querySelector('.lighting-summary')?.textContent?.trim()).toBe(text));
    expect(dots()).toEqual(colours);
  });

  it('reads "Finding colours…" while the palette loads', async () => {
    const page = await open(PALETTE_APP, { prepare: (fake) => fake.hold('lighting_auto_palette') });
    await section().findByText("Finding colours in the game's art…");
    page.fake.release('lighting_auto_palette');
    await section().findByText(/Auto, from the game's art/);
  });

  it('a failed theme query leaves the default summary', async () => {
    await open(THEMED_APP, {
      scenario: lightingScenario({ lighting_default_theme: stored }),
      prepare: (fake) => fake.fail('lighting_theme_get', 'db_error', 2),
    });
    await section().findByText('Uses the default theme', {}, { timeout: 4000 });
  });
});

describe('details lighting editor', () => {
  it('with the flag it opens by itself once the theme answered and the palette is not loading', async () => {
    const page = await open(PALETTE_APP, { flag: true, prepare: (fake) => fake.hold('lighting_auto_palette') });
    await section().findByText("Finding colours in the game's art…");
    expect(screen.queryByRole('radiogroup', { name: 'Lighting effect' })).toBeNull();
    page.fake.release('lighting_auto_palette');
    await screen.findByRole('radiogroup', { name: 'Lighting effect' });
    expect(screen.getByLabelText('Primary colour')).toHaveValue('#112233');
    expect(screen.getByLabelText('Accent colour')).toHaveValue('#778899');
    expect(screen.queryByRole('button', { name: 'Use Auto colours' })).toBeNull();
  });

  it('without the flag it waits for "Edit"', async () => {
    await open(THEMED_APP);
    await section().findByText(/Sync to screen/);
    expect(screen.queryByRole('radiogroup', { name: 'Lighting effect' })).toBeNull();
    fireEvent.click(section().getByRole('button', { name: 'Edit' }));
    expect(screen.getByRole('radio', { name: 'Vivid' })).toHaveAttribute('aria-checked', 'true');
  });

  it('"Save" stores the edited theme, closes the editor and the cached theme becomes the saved one', async () => {
    const page = await open(THEMED_APP, { flag: true });
    const effect = await screen.findByRole('radiogroup', { name: 'Lighting effect' });
    fireEvent.click(within(effect).getByRole('radio', { name: 'Gradient' }));
    fireEvent.change(screen.getByRole('slider', { name: 'Brightness' }), { target: { value: '35' } });
    fireEvent.click(section().getByRole('button', { name: 'Save' }));

    const saved = { effect: 'gradient', colors: ['#ff8800', '#00ff88'], brightness: 35 };
    await waitFor(() => expect(screen.queryByRole('radiogroup', { name: 'Lighting effect' })).toBeNull());
    expect(page.fake.callsOf('lighting_theme_set').map((c) => c.args)).toEqual([{ appId: THEMED_APP, theme: saved }]);
    expect(page.client.getQueryData(keys.lightingTheme(THEMED_APP))).toEqual(saved);
    expect(section().getByText(/Gradient/)).toBeInTheDocument();
    expect(page.fake.callsOf('lighting_theme_get')).toHaveLength(1);
  });

  it('"Use Auto colours" drops the own theme; the summary then follows the art', async () => {
    const page = await open(THEMED_APP, { flag: true });
    page.fake.state.lighting.palettes[THEMED_APP] = ['#010203'];
    fireEvent.click(await section().findByRole('button', { name: 'Use Auto colours' }));
    await section().findByText(/Auto, from the game's art/);
    expect(page.fake.callsOf('lighting_theme_set').map((c) => c.args)).toEqual([{ appId: THEMED_APP, theme: null }]);
    expect(dots()).toEqual(['#010203']);
  });

  it('a failed save shows its text and keeps the editor with the edit', async () => {
    const page = await open(THEMED_APP, { flag: true, prepare: (fake) => fake.fail('lighting_theme_set', 'db_error') });
    await screen.findByRole('radiogroup', { name: 'Lighting effect' });
    fireEvent.change(screen.getByRole('slider', { name: 'Brightness' }), { target: { value: '12' } });
    fireEvent.click(section().getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent("Couldn't save this theme.");
    expect(screen.getByRole('slider', { name: 'Brightness' })).toHaveValue('12');
    expect(page.fake.state.lighting.themes[THEMED_APP]?.brightness).toBe(80);
  });

  it('"Cancel" closes without a call', async () => {
    const page = await open(THEMED_APP, { flag: true });
    fireEvent.click(await section().findByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('radiogroup', { name: 'Lighting effect' })).toBeNull();
    expect(page.fake.callsOf('lighting_theme_set')).toHaveLength(0);
  });
});

describe('theme editor controls', () => {
  it('colours: add up to three, remove all but the first; preview sends the edited theme', async () => {
    const page = await open(EMPTY_PALETTE_APP, { flag: true });
    await screen.findByRole('radiogroup', { name: 'Lighting effect' });
    expect(screen.queryByRole('button', { name: /Remove/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Add colour' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add colour' }));
    expect(screen.queryByRole('button', { name: 'Add colour' })).toBeNull();
    expect(screen.getByLabelText('Accent colour')).toHaveValue('#ffffff');
    expect(screen.getByRole('button', { name: 'Remove secondary colour' })).toHaveAttribute('title', 'Remove colour');
    fireEvent.input(screen.getByLabelText('Accent colour'), { target: { value: '#00ff00' } });
    fireEvent.click(screen.getByRole('button', { name: 'Remove secondary colour' }));
    expect(screen.getByLabelText('Secondary colour')).toHaveValue('#00ff00');

    fireEvent.click(screen.getByRole('button', { name: 'Preview for 10 seconds' }));
    await waitFor(() => expect(page.fake.callsOf('lighting_preview')).toHaveLength(1));
    expect(page.fake.callsOf('lighting_preview')[0]!.args).toEqual({
      theme: { effect: 'static', colors: ['#7c3aed', '#00ff00'], brightness: 100 },
    });
  });

  it('sync offers "Use setting" and vividness; wallpaper lists its colours with the first shown', async () => {
    await open(EMPTY_PALETTE_APP, { flag: true });
    const effect = within(await screen.findByRole('radiogroup', { name: 'Lighting effect' }));
    fireEvent.click(effect.getByRole('radio', { name: 'Sync to screen' }));
    expect(screen.getByRole('radio', { name: 'Use setting' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText(/Your lights follow the colour on your main monitor/)).toBeInTheDocument();

    fireEvent.click(effect.getByRole('radio', { name: 'Wallpaper colours' }));
    expect(screen.queryByRole('radiogroup', { name: 'Vividness' })).toBeNull();
    await screen.findByText('Wallpaper colours:');
    expect(screen.getByRole('img', { name: '#334455 (shown)' })).toHaveClass('shown');
    expect(screen.getByRole('img', { name: '#667788' })).not.toHaveClass('shown');
  });

  it('an empty wallpaper reads "No colour found…"; the status problems show under the editor', async () => {
    const scenario = lightingScenario();
    scenario.lighting.wallpaper = [];
    scenario.lighting.status.problems = [{ source: 'govee', reason: 'govee_port_busy' }];
    await open(EMPTY_PALETTE_APP, { flag: true, scenario });
    fireEvent.click(
      within(await screen.findByRole('radiogroup', { name: 'Lighting effect' })).getByRole('radio', {
        name: 'Wallpaper colours',
      }),
    );
    await screen.findByText('No colour found in the current wallpaper.');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Govee: Another app is using Govee's LAN port. Close Govee Desktop and scan again.",
    );
  });
});

describe('with the feature off', () => {
  it('the dialog has no lighting section and asks nothing about lighting', async () => {
    const page = freshPage({ settings: { ...lightingScenario().settings } });
    renderPage(
      <GameDetailsDialog
        open
        record={record(THEMED_APP)}
        onClose={() => {}}
        startWithLightingEditor
        updateMark={noMark}
      />,
      page.client,
    );
    await waitFor(() => expect(page.fake.callsOf('account_status')).toHaveLength(1));
    await screen.findByRole('dialog');
    expect(screen.queryByRole('region', { name: 'Lighting' })).toBeNull();
    expect(page.fake.calls.filter((c) => c.cmd.startsWith('lighting_'))).toEqual([]);
  });
});
