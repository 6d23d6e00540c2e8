import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../../../data/types';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { lightingScenario } from '../../../testing/fakeLighting';
import { freshPage, renderPage } from '../../../testing/render';
import { LightingSection } from './LightingSection';

afterEach(removeFakeBridge);

function mount(
  settings: Partial<SettingsRecord> = {},
  adjust: (s: ReturnType<typeof lightingScenario>) => void = () => {},
) {
  const scenario = lightingScenario(settings);
  adjust(scenario);
  const page = freshPage(scenario);
  renderPage(<LightingSection />, page.client);
  return page.fake;
}

const sourceRow = (label: string) => screen.getByRole('checkbox', { name: label }).closest('li') as HTMLElement;
const writes = (fake: ReturnType<typeof mount>, key: string) =>
  fake
    .callsOf('settings_set')
    .filter((c) => c.args.key === key)
    .map((c) => c.args.value);

describe('lighting section: switch and sources', () => {
  it('an unsupported platform shows only the title and its text', async () => {
    mount({}, (s) => {
      s.lighting.discovery = { ...s.lighting.discovery, supported: false, sources: [] };
    });
    await screen.findByText('Game lighting is available on Windows.');
    expect(screen.getByRole('heading', { name: 'Game lighting' })).toBeInTheDocument();
    expect(screen.queryByRole('checkbox')).toBeNull();
  });

  it('with lighting off only the switch shows and nothing is discovered; turning it on writes and scans', async () => {
    const fake = mount({ lighting_enabled: false });
    const toggle = await screen.findByRole('checkbox', { name: 'Enable game lighting' });
    expect(screen.queryByText('Lighting sources')).toBeNull();
    expect(fake.callsOf('lighting_discover')).toHaveLength(0);

    fireEvent.click(toggle);
    await screen.findByRole('checkbox', { name: 'Corsair iCUE' });
    expect(writes(fake, 'lighting_enabled')).toEqual(['1']);
    expect(fake.callsOf('lighting_discover')).toHaveLength(1);
  });

  it('rows show badges, devices, problems and tips; the status problems override discovery', async () => {
    mount({ lighting_sources: ['icue', 'aura'] }, (s) => {
      s.lighting.status.problems = [{ source: 'aura', reason: 'something_new' }];
    });
    await screen.findByRole('checkbox', { name: 'Corsair iCUE' });
    const icue = within(sourceRow('Corsair iCUE'));
    expect(icue.getByText('Connected')).toBeInTheDocument();
    expect(icue.getByText('K70 Keyboard, H150i Cooler (3 fans)')).toBeInTheDocument();

    const aura = within(sourceRow('ASUS Aura (graphics card, motherboard)'));
    await aura.findByText('Needs attention');
    expect(aura.getByText('Something went wrong while checking this source. Scan again.')).toBeInTheDocument();
    expect(aura.queryByText(/While iCUE is running/)).toBeNull();

    const chroma = within(sourceRow('Razer Chroma'));
    expect(chroma.getByText(/Chroma Apps is turned off in Synapse/)).toBeInTheDocument();
    expect(within(sourceRow('Govee')).getByText('4 lights')).toBeInTheDocument();
    expect(within(sourceRow('DualSense lightbar')).getByText('Not found')).toBeInTheDocument();
    expect(screen.getByRole('checkbox', { name: 'DualSense lightbar' })).toBeDisabled();
  });

  it('ticking appends a source and unticking removes it; a failed write snaps the box back', async () => {
    const fake = mount({ lighting_sources: ['aura', 'icue'] });
    const chroma = await screen.findByRole('checkbox', { name: 'Razer Chroma' });
    fireEvent.click(chroma);
    await waitFor(() => expect(fake.state.settings.lighting_sources).toEqual(['aura', 'icue', 'chroma']));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Corsair iCUE' }));
    await waitFor(() => expect(fake.state.settings.lighting_sources).toEqual(['aura', 'chroma']));

    fake.fail('settings_set', 'db_error');
    fake.hold('settings_set');
    const aura = screen.getByRole('checkbox', { name: 'ASUS Aura (graphics card, motherboard)' });
    fireEvent.click(aura);
    await waitFor(() => expect(aura).not.toBeChecked());
    fake.release('settings_set');
    await waitFor(() => expect(aura).toBeChecked());
    expect(fake.state.settings.lighting_sources).toEqual(['aura', 'chroma']);
  });

  it('a failed discovery hides "Looking for lighting devices…" and lists nothing; "Scan again" asks again', async () => {
    const fake = mount();
    fake.fail('lighting_discover', 'internal_error', 2);
    fake.hold('lighting_discover');
    await screen.findByText('Looking for lighting devices…');
    expect(screen.getByRole('button', { name: 'Scanning…' })).toBeDisabled();
    fake.release('lighting_discover');
    await waitFor(() => expect(screen.queryByText('Looking for lighting devices…')).toBeNull(), { timeout: 4000 });
    expect(screen.queryByRole('checkbox', { name: 'Corsair iCUE' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Scan again' }));
    await screen.findByRole('checkbox', { name: 'Corsair iCUE' });
  });

  it('the status line names what the lights show and where', async () => {
    mount({}, (s) => {
      s.lighting.status = { ...s.lighting.status, active: 'calibrate', sources: ['icue', 'govee'] };
    });
    expect(await screen.findByRole('status')).toHaveTextContent('Showing a reference colour on Corsair iCUE, Govee.');
  });
});

describe('lighting section: Govee', () => {
  it('shows only while Govee is a chosen source; the missing setting selects the LAN lights', async () => {
    const fake = mount({ lighting_sources: ['govee'], lighting_govee_lights: null });
    const groups = within(await screen.findByRole('group', { name: 'Govee groups' }));
    expect(groups.getAllByRole('button').map((b) => [b.textContent, b.getAttribute('aria-pressed')])).toEqual([
      ['Living room (2)', 'true'],
      ['Office (2)', 'false'],
    ]);
    const lights = within(screen.getByRole('list', { name: 'Govee lights' }));
    expect(lights.getAllByRole('checkbox').map((c) => (c as HTMLInputElement).checked)).toEqual([
      true,
      true,
      false,
      false,
    ]);

    fireEvent.click(groups.getByRole('button', { name: 'Office (2)' }));
    await waitFor(() => expect(fake.state.settings.lighting_govee_lights).toEqual(['g1', 'g2', 'g3']));
    fireEvent.click(groups.getByRole('button', { name: 'Living room (2)' }));
    await waitFor(() => expect(fake.state.settings.lighting_govee_lights).toEqual(['g3']));
    fireEvent.click(lights.getByRole('checkbox', { name: 'Strip' }));
    await waitFor(() => expect(fake.state.settings.lighting_govee_lights).toEqual(['g3', 'g4']));
    expect(writes(fake, 'lighting_govee_lights')).toEqual(['["g1","g2","g3"]', '["g3"]', '["g3","g4"]']);
  });

  it('hides without Govee among the sources', async () => {
    mount({ lighting_sources: ['icue'] });
    await screen.findByRole('checkbox', { name: 'Govee' });
    expect(screen.queryByText('Govee lights')).toBeNull();
  });

  it('a key: a failure shows its text and keeps the field; success empties it and rescans; forget sends null', async () => {
    const fake = mount({ lighting_sources: ['govee'] });
    const field = await screen.findByLabelText('Govee API key');
    const save = screen.getByRole('button', { name: 'Save key' });
    expect(save).toBeDisabled();

    fake.state.lighting.goveeKeyError = 'key_store';
    fireEvent.change(field, { target: { value: '  secret-1  ' } });
    fireEvent.click(save);
    await screen.findByText("Couldn't save the key on this PC.");
    expect(field).toHaveValue('  secret-1  ');
    fake.state.lighting.goveeKeyError = 'teapot';
    fireEvent.click(save);
    await screen.findByText("Couldn't reach Govee's servers. Try again.");

    fake.state.lighting.goveeKeyError = null;
    fireEvent.click(save);
    await screen.findByText('Saved. Lights without LAN Control and your Govee Home groups are listed below.');
    expect(fake.callsOf('lighting_govee_key_set').map((c) => c.args.key)).toEqual(['secret-1', 'secret-1', 'secret-1']);
    expect(fake.callsOf('lighting_discover')).toHaveLength(2);

    fireEvent.click(screen.getByRole('button', { name: 'Forget key' }));
    await screen.findByRole('button', { name: 'Save key' });
    expect(screen.getByLabelText('Govee API key')).toHaveValue('');
    expect(fake.callsOf('lighting_govee_key_set').at(-1)?.args).toEqual({ key: null });
  });
});

describe('lighting section: motherboard, trigger, screen sync and default theme', () => {
  it('the board colour shows only with an aura board, and the picker writes only new colours', async () => {
    const fake = mount();
    const choice = within(await screen.findByRole('radiogroup', { name: 'Motherboard between games' }));
    fireEvent.click(choice.getByRole('radio', { name: 'Colour' }));
    const picker = await screen.findByLabelText('Motherboard colour between games');
    expect(picker).toHaveValue('#1e3a8a');
    fireEvent.input(picker, { target: { value: '#ff0000' } });
    fireEvent.input(picker, { target: { value: '#ff0000' } });
    fireEvent.input(picker, { target: { value: '#00ff00' } });
    fireEvent.click(choice.getByRole('radio', { name: 'Off' }));
    await waitFor(() => expect(fake.state.settings.lighting_board_rest).toBeNull());
    expect(writes(fake, 'lighting_board_rest')).toEqual(['#1e3a8a', '#ff0000', '#00ff00', '']);
  });

  it('no board, no block', async () => {
    mount({}, (s) => {
      s.lighting.discovery.sources = s.lighting.discovery.sources.filter((x) => x.source !== 'aura');
    });
    await screen.findByRole('checkbox', { name: 'Corsair iCUE' });
    expect(screen.queryByText('Motherboard between games')).toBeNull();
  });

  it('trigger, vividness, capture and sync-all write their texts', async () => {
    const fake = mount();
    fireEvent.click(await screen.findByRole('radio', { name: /When a game is selected in Lounge/ }));
    fireEvent.click(screen.getByRole('radio', { name: /Vivid/ }));
    fireEvent.click(screen.getByRole('radio', { name: 'Grid sample' }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Sync every game to the screen/ }));
    await waitFor(() => expect(fake.state.settings.lighting_sync_all).toBe(true));
    expect(fake.callsOf('settings_set').map((c) => [c.args.key, c.args.value])).toEqual([
      ['lighting_trigger', 'big_screen'],
      ['lighting_sync_vividness', 'vivid'],
      ['lighting_sync_capture', 'grid'],
      ['lighting_sync_all', '1'],
    ]);
    expect(screen.getByRole('radio', { name: 'Grid sample' })).toHaveAttribute(
      'title',
      'Reads the whole frame and samples it on a grid.',
    );
  });

  it('default theme: ticking starts from the fallback, Save shows only on a difference and writes it', async () => {
    const fake = mount({ lighting_default_theme: null });
    const tick = await screen.findByRole('checkbox', { name: /Use a theme when no game is running/ });
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    fireEvent.click(tick);
    expect(screen.getByLabelText('Primary colour')).toHaveValue('#7c3aed');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
    expect(writes(fake, 'lighting_default_theme')).toEqual([
      '{"effect":"static","colors":["#7c3aed"],"brightness":100}',
    ]);

    fireEvent.click(screen.getByRole('checkbox', { name: /Use a theme when no game is running/ }));
    expect(screen.queryByLabelText('Primary colour')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(fake.state.settings.lighting_default_theme).toBeNull());
    expect(writes(fake, 'lighting_default_theme').at(-1)).toBe('');
  });

  it('a stored theme in another key order shows no Save; a change does, and changing back hides it', async () => {
    const stored = JSON.parse('{"brightness":60,"colors":["#102030"],"effect":"static"}');
    mount({ lighting_default_theme: stored });
    const brightness = await screen.findByRole('slider', { name: 'Brightness' });
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    fireEvent.change(brightness, { target: { value: '61' } });
    expect(screen.getByRole('button', { name: 'Save' })).toBeInTheDocument();
    fireEvent.change(brightness, { target: { value: '60' } });
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
  });
});
