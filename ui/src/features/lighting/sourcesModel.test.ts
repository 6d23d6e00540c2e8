import { describe, expect, it } from 'vitest';
import type { DiscoveredSource, LightingStatus } from '../../data/lighting/types';
import { richLightingScript } from '../../testing/fakeLighting';
import { deviceSummary, goveeChips, problemText, shownStatus, statusLine, toggleChip } from './sourcesModel';

const discovery = richLightingScript().discovery;
const source = (name: string) => discovery.sources.find((s) => s.source === name)!;
const device = (id: string, fans: number) => ({ id, name: id.toUpperCase(), led_count: 1, fans: Array(fans).fill(8) });

describe('source status', () => {
  it.each([
    ['connected without problems', 'icue', [], 'connected', null],
    [
      'a problem of the status turns connected into needs_action',
      'icue',
      [{ source: 'icue', reason: 'icue_no_devices' }],
      'needs_action',
      'icue_no_devices',
    ],
    [
      "another source's problem changes nothing",
      'aura',
      [{ source: 'icue', reason: 'icue_no_devices' }],
      'connected',
      null,
    ],
    ['discovery reason kept', 'chroma', [], 'needs_action', 'chroma_apps_off'],
    ['not installed stays', 'dualsense', [], 'not_installed', null],
  ])('%s', (_name, name, problems, state, reason) => {
    expect(shownStatus(source(name), problems)).toEqual({ state, reason });
  });

  it('a reason outside the table reads as probe_failed', () => {
    expect(problemText('govee_port_busy')).toBe(
      "Another app is using Govee's LAN port. Close Govee Desktop and scan again.",
    );
    expect(problemText('brand_new_reason')).toBe('Something went wrong while checking this source. Scan again.');
    expect(problemText(null)).toBe('Something went wrong while checking this source. Scan again.');
  });
});

describe('device summary', () => {
  it.each<[string, DiscoveredSource, string | null]>([
    ['four Govee devices are counted', source('govee'), '4 lights'],
    [
      'three Govee devices are named',
      { ...source('govee'), devices: source('govee').devices.slice(0, 3) },
      'Floor Lamp, Desk Bar, Ceiling',
    ],
    ['fans counted from two', source('icue'), 'K70 Keyboard, H150i Cooler (3 fans)'],
    [
      'one fan is not mentioned',
      { source: 'aura', status: { state: 'connected' }, devices: [device('a', 1), device('b', 2)] },
      'A, B (2 fans)',
    ],
    [
      'four aura devices are still named',
      { source: 'aura', status: { state: 'connected' }, devices: ['a', 'b', 'c', 'd'].map((id) => device(id, 0)) },
      'A, B, C, D',
    ],
    ['no devices, no summary', source('chroma'), null],
  ])('%s', (_name, given, expected) => {
    expect(deviceSummary(given)).toBe(expected);
  });
});

describe('Govee group chips', () => {
  const ids = source('govee').devices.map((d) => d.id);

  it('list groups with a known device, count only known members, and press when all are selected', () => {
    expect(goveeChips(discovery, ids, ['g1', 'g2'])).toEqual([
      { name: 'Living room', members: ['g1', 'g2'], pressed: true },
      { name: 'Office', members: ['g2', 'g3'], pressed: false },
    ]);
  });

  it('a click selects the union without duplicates, and a pressed chip removes its members', () => {
    const [living, office] = goveeChips(discovery, ids, ['g2', 'g4']);
    expect(toggleChip(['g2', 'g4'], office!)).toEqual(['g2', 'g4', 'g3']);
    expect(toggleChip(['g2', 'g4'], living!)).toEqual(['g2', 'g4', 'g1']);
    const pressed = goveeChips(discovery, ids, ['g1', 'g2', 'g3'])[1]!;
    expect(pressed.pressed).toBe(true);
    expect(toggleChip(['g1', 'g2', 'g3'], pressed)).toEqual(['g1']);
  });
});

describe('status line', () => {
  const status = (active: string | null, sources: string[]): LightingStatus => ({
    active,
    app_id: null,
    theme: null,
    color: null,
    sources,
    problems: [],
  });

  it.each([
    [null, ['icue'], null],
    ['game', ['icue', 'govee'], "Showing the running game's theme on Corsair iCUE, Govee."],
    ['calibrate', ['aura'], 'Showing a reference colour on ASUS Aura (graphics card, motherboard).'],
    ['preview', [], 'Showing a preview on no sources.'],
    ['idle', ['dualsense'], 'Showing the default theme on DualSense lightbar.'],
  ])('%s on %j', (active, sources, expected) => {
    expect(statusLine(status(active, sources))).toBe(expected);
  });
});
