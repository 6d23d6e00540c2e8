import { describe, expect, it } from 'vitest';
import type { Theme } from '../../data/lighting/types';
import {
  autoTheme,
  effectiveTheme,
  FALLBACK_THEME,
  slotLabel,
  summaryOf,
  themeText,
  withAddedColour,
  withEffect,
  withoutColour,
  withVividness,
} from './themeModel';

const own: Theme = { effect: 'gradient', colors: ['#ff0000', '#00ff00'], brightness: 70 };
const stored: Theme = { effect: 'breathing', colors: ['#123456'], brightness: 50 };
const auto = autoTheme(['#aa0000', '#00aa00', '#0000aa']);

describe('which theme a game shows', () => {
  it('the auto theme takes the palette as it comes; none without colours', () => {
    expect(auto).toEqual({ effect: 'static', colors: ['#aa0000', '#00aa00', '#0000aa'], brightness: 100 });
    expect(autoTheme([])).toBeNull();
    expect(autoTheme(null)).toBeNull();
    expect(autoTheme(undefined)).toBeNull();
  });

  it.each([
    ['its own theme first', { own, auto, defaultTheme: stored }, own],
    ['then the auto theme', { own: null, auto, defaultTheme: stored }, auto],
    ['then the default theme', { own: null, auto: null, defaultTheme: stored }, stored],
    ['then the built-in theme', { own: null, auto: null, defaultTheme: null }, FALLBACK_THEME],
  ])('%s', (_name, themes, expected) => {
    expect(effectiveTheme(themes)).toEqual(expected);
  });

  it.each([
    [
      'own theme wins over a loading palette',
      { own, auto: null, defaultTheme: stored },
      true,
      { kind: 'own', theme: own },
    ],
    [
      'a loading palette comes before the default',
      { own: null, auto: null, defaultTheme: stored },
      true,
      { kind: 'loading' },
    ],
    ['auto colours', { own: null, auto, defaultTheme: stored }, false, { kind: 'auto', theme: auto }],
    ['the default theme', { own: null, auto: null, defaultTheme: stored }, false, { kind: 'default' }],
    ['nothing', { own: null, auto: null, defaultTheme: null }, false, { kind: 'none' }],
  ] as const)('summary: %s', (_name, themes, loading, expected) => {
    expect(summaryOf(themes, loading)).toEqual(expected);
  });
});

describe('editing a theme', () => {
  it('vividness belongs to sync alone: sync vivid → static → sync is back to "Use setting"', () => {
    const vivid = withVividness({ ...own, effect: 'sync' }, 'vivid');
    expect(vivid.vividness).toBe('vivid');
    expect(withEffect(vivid, 'sync').vividness).toBe('vivid');
    const roundTrip = withEffect(withEffect(vivid, 'static'), 'sync');
    expect(roundTrip).toEqual({ effect: 'sync', colors: own.colors, brightness: 70 });
    expect('vividness' in roundTrip).toBe(false);
    expect('vividness' in withVividness(vivid, null)).toBe(false);
  });

  it('colour slots: at most three, the added one white, the first never removed', () => {
    const one: Theme = { effect: 'static', colors: ['#111111'], brightness: 100 };
    const three = withAddedColour(withAddedColour(one));
    expect(three.colors).toEqual(['#111111', '#ffffff', '#ffffff']);
    expect(withAddedColour(three)).toBe(three);
    expect(withoutColour(three, 0)).toBe(three);
    expect(withoutColour({ ...three, colors: ['#1', '#2', '#3'] }, 1).colors).toEqual(['#1', '#3']);
    expect([0, 1, 2, 3].map(slotLabel)).toEqual(['Primary', 'Secondary', 'Accent', 'Colour']);
  });

  it('the comparison text ignores key order and treats none as none', () => {
    const reordered = JSON.parse('{"brightness":70,"colors":["#ff0000","#00ff00"],"effect":"gradient"}') as Theme;
    expect(themeText(reordered)).toBe(themeText(own));
    expect(themeText(reordered)).toBe('{"effect":"gradient","colors":["#ff0000","#00ff00"],"brightness":70}');
    expect(themeText({ vividness: 'subtle', ...own, effect: 'sync' })).toBe(
      '{"effect":"sync","colors":["#ff0000","#00ff00"],"brightness":70,"vividness":"subtle"}',
    );
    expect(themeText(null)).toBe(themeText(undefined));
    expect(themeText(null)).not.toBe(themeText(FALLBACK_THEME));
    expect(themeText({ ...own, brightness: 71 })).not.toBe(themeText(own));
  });
});
