import { describe, expect, it } from 'vitest';
import type { LoungeAction } from './actions';
import { freshPadState, pollFrame, stepPad, type PadSnapshot, type PadState } from './gamepad';
import { GLYPHS, type LogicalButton } from './glyphs';
import { padFamilyOf, type PadFamily } from './padFamily';

const SELECT = 8;
const START = 9;

function pad(pressed: number[] = [], axes: number[] = [0, 0], extra: Partial<PadSnapshot> = {}): PadSnapshot {
  const buttons = Array.from({ length: 17 }, (_, i) => ({
    pressed: pressed.includes(i),
    value: pressed.includes(i) ? 1 : 0,
  }));
  return {
    index: 0,
    id: 'Xbox 360 Controller (XInput STANDARD GAMEPAD)',
    mapping: 'standard',
    buttons,
    axes,
    ...extra,
  };
}

/** Steps one pad every 16 ms from `from` to `to` (inclusive) holding `snapshot`; returns the frames' actions by time. */
function hold(state: { s: PadState }, snapshot: PadSnapshot, from: number, to: number, live = true) {
  const out: Array<[number, LoungeAction[]]> = [];
  for (let now = from; now <= to; now += 16) {
    const step = stepPad(state.s, snapshot, now, live);
    state.s = step.state;
    if (step.actions.length > 0) out.push([now, step.actions]);
  }
  return out;
}

describe('stepping one pad', () => {
  it('a held direction fires at once, then from 400 ms at most every 110 ms', () => {
    const st = { s: freshPadState() };
    const fired = hold(st, pad([13]), 0, 700).map(([t]) => t);
    expect(fired).toEqual([0, 400, 512, 624]);
  });

  it('a held confirm fires once; releasing and pressing again fires again', () => {
    const st = { s: freshPadState() };
    expect(hold(st, pad([0]), 0, 1000)).toEqual([[0, ['confirm']]]);
    hold(st, pad(), 1016, 1016);
    expect(hold(st, pad([0]), 1032, 1032)).toEqual([[1032, ['confirm']]]);
  });

  it('stick and d-pad in one direction count once; a missing axis counts as 0', () => {
    const st = { s: freshPadState() };
    expect(hold(st, pad([12], [0, -0.9]), 0, 0)).toEqual([[0, ['up']]]);
    const noAxes = { s: freshPadState() };
    expect(hold(noAxes, pad([], []), 0, 0)).toEqual([]);
    const stickOnly = { s: freshPadState() };
    expect(hold(stickOnly, pad([], [0.51, 0.49]), 0, 0)).toEqual([[0, ['right']]]);
  });

  it('Start alone gives "menu" on release, after the frame\'s other actions', () => {
    const st = { s: freshPadState() };
    expect(hold(st, pad([START]), 0, 300)).toEqual([]);
    expect(hold(st, pad([0]), 316, 316)).toEqual([[316, ['confirm', 'menu']]]);
  });

  it('Select, then Start, then both released gives nothing; Select alone gives nothing', () => {
    const st = { s: freshPadState() };
    hold(st, pad([SELECT]), 0, 100);
    hold(st, pad([SELECT, START]), 116, 300);
    hold(st, pad([START]), 316, 400);
    expect(hold(st, pad(), 416, 416)).toEqual([]);
    expect(hold(st, pad([START]), 432, 432)).toEqual([]);
    expect(hold(st, pad(), 448, 448)).toEqual([[448, ['menu']]]);
  });

  it('holding Select and Start gives one combo at 700 ms, no second one while held, and no menu', () => {
    let s = freshPadState();
    const combos: number[] = [];
    for (let now = 0; now <= 2000; now += 16) {
      const step = stepPad(s, pad([SELECT, START]), now, true);
      s = step.state;
      if (step.combo) combos.push(now);
      expect(step.actions).toEqual([]);
    }
    expect(combos).toEqual([704]);
    const released = stepPad(s, pad(), 2016, true);
    expect(released.actions).toEqual([]);
    let again = released.state;
    const second: number[] = [];
    for (let now = 2032; now <= 2800; now += 16) {
      const step = stepPad(again, pad([SELECT, START]), now, true);
      again = step.state;
      if (step.combo) second.push(now);
    }
    expect(second).toEqual([2736]);
  });
});

describe('the frame pass over every pad', () => {
  const frames = (
    states: Map<number, PadState>,
    pads: PadSnapshot[],
    from: number,
    to: number,
    live: boolean,
    active = true,
  ) => {
    const got: LoungeAction[] = [];
    let toggles = 0;
    let lastUsedId: string | null = null;
    for (let now = from; now <= to; now += 16) {
      const r = pollFrame(states, pads, now, live, active);
      got.push(...r.actions);
      toggles += r.toggles;
      lastUsedId = r.lastUsedId ?? lastUsedId;
    }
    return { got, toggles, lastUsedId };
  };

  it('not live, actions are dropped and Start is spoiled', () => {
    const states = new Map<number, PadState>();
    expect(frames(states, [pad([START, 0])], 0, 100, false).got).toEqual([]);
    // The focus is back; Start, down since before, gives no menu on release, and confirm does not fire.
    expect(frames(states, [pad([START, 0])], 116, 200, true).got).toEqual([]);
    expect(frames(states, [pad()], 216, 216, true).got).toEqual([]);
  });

  it('after refocus a button already down fires nothing while a long-held direction repeats at once', () => {
    const states = new Map<number, PadState>();
    frames(states, [pad([0, 15])], 0, 600, false);
    const back = frames(states, [pad([0, 15])], 624, 624, true);
    expect(back.got).toEqual(['right']);
  });

  it('ignores pads without the standard mapping, and delivers from two pads with the family following the last used', () => {
    const states = new Map<number, PadState>();
    const xbox = pad([], [0, 0], { index: 0 });
    const ps = pad([], [0, 0], { index: 1, id: 'Wireless Controller (STANDARD GAMEPAD Vendor: 054c Product: 0ce6)' });
    const odd = pad([0], [0, 0], { index: 2, mapping: '' });
    frames(states, [xbox, ps, odd], 0, 0, true);
    const first = frames(states, [pad([0], [0, 0], { index: 0 }), ps, odd], 16, 16, true);
    expect(first.got).toEqual(['confirm']);
    expect(first.lastUsedId).toBe(xbox.id);
    const both = frames(states, [pad([], [0, 0], { index: 0 }), { ...ps, buttons: pad([1]).buttons }], 32, 32, true);
    expect(both.got).toEqual(['back']);
    expect(padFamilyOf(both.lastUsedId!)).toBe('playstation');
    expect(states.has(2)).toBe(false);
  });

  it('a combo toggles even with the Lounge inactive, whose other actions are not delivered', () => {
    const states = new Map<number, PadState>();
    const r = frames(states, [pad([SELECT, START, 0])], 0, 800, true, false);
    expect(r.toggles).toBe(1);
    expect(r.got).toEqual([]);
  });

  it('triggers: the maximum over pads, 0 while not live', () => {
    const withTriggers = (index: number, left: number, right: number): PadSnapshot => {
      const p = pad([], [0, 0], { index });
      const buttons = p.buttons.slice();
      buttons[6] = { pressed: left > 0.5, value: left };
      buttons[7] = { pressed: right > 0.5, value: right };
      return { ...p, buttons };
    };
    const pads = [withTriggers(0, 0.2, 0.9), withTriggers(1, 0.7, 0.1)];
    expect(pollFrame(new Map(), pads, 0, true, true)).toMatchObject({ left: 0.7, right: 0.9 });
    expect(pollFrame(new Map(), pads, 0, false, true)).toMatchObject({ left: 0, right: 0 });
  });
});

describe('pad family from the id', () => {
  const cases: Array<[string, PadFamily]> = [
    ['054c-0ce6-Wireless Controller', 'generic'],
    ['Wireless Controller (STANDARD GAMEPAD Vendor: 054c Product: 0ce6)', 'playstation'],
    ['Controller (Vendor:054C Product: 09cc)', 'playstation'],
    ['Controller (VENDOR:   057e product: 2009)', 'nintendo'],
    ['Controller (Vendor: 045e Product: 02ea)', 'xbox'],
    ['DualSense Wireless Controller', 'playstation'],
    ['Sony DUALSHOCK 4', 'playstation'],
    ['Pro Controller', 'nintendo'],
    ['Joy-Con (L/R)', 'nintendo'],
    ['Xbox Wireless Controller', 'xbox'],
    ['Generic XInput pad', 'xbox'],
    // PlayStation's rule comes first, then Nintendo's, then Xbox's.
    ['Nintendo-style pad (Vendor: 054c Product: 0001)', 'playstation'],
    ['Xbox layout for Nintendo Switch', 'nintendo'],
    ['USB Gamepad (Vendor: 0079 Product: 0011)', 'generic'],
  ];
  it.each(cases)('%s → %s', (id, family) => {
    expect(padFamilyOf(id)).toBe(family);
  });
});

describe('glyphs', () => {
  const cases: Array<[LogicalButton, string, string, string, string]> = [
    ['confirm', 'A', '\u2715', 'B', 'A'],
    ['back', 'B', '\u25cb', 'A', 'B'],
    ['secondary', 'X', '\u25a1', 'Y', 'X'],
    ['sort', 'Y', '\u25b3', 'X', 'Y'],
    ['prevTab', 'LB', 'L1', 'L', 'LB'],
    ['nextTab', 'RB', 'R1', 'R', 'RB'],
    ['leftTrigger', 'LT', 'L2', 'ZL', 'LT'],
    ['rightTrigger', 'RT', 'R2', 'ZR', 'RT'],
    ['menu', '\u2630', '\u2630', '+', '\u2630'],
  ];
  it.each(cases)('%s', (button, xbox, playstation, nintendo, generic) => {
    expect([GLYPHS.xbox, GLYPHS.playstation, GLYPHS.nintendo, GLYPHS.generic].map((t) => t[button].text)).toEqual([
      xbox,
      playstation,
      nintendo,
      generic,
    ]);
  });

  it('colours only the face buttons of Xbox and PlayStation', () => {
    const toned = (family: PadFamily) =>
      (Object.keys(GLYPHS[family]) as LogicalButton[]).filter((b) => GLYPHS[family][b].tone !== undefined);
    expect(toned('xbox')).toEqual(['confirm', 'back', 'secondary', 'sort']);
    expect(toned('playstation')).toEqual(['confirm', 'back', 'secondary', 'sort']);
    expect(toned('nintendo')).toEqual([]);
    expect(toned('generic')).toEqual([]);
  });
});
