/**
 * Gamepads as Lounge actions: one pure step per pad and frame (held buttons and the left stick with
 * key-repeat for directions, Start giving "menu" on release, the Select+Start hold), and the frame pass over
 * every standard pad. The frame loop only feeds these functions.
 */
import { DIRECTIONS, type LoungeAction } from './actions';

export const REPEAT_AFTER_MS = 400;
export const REPEAT_EVERY_MS = 110;
export const COMBO_HOLD_MS = 700;
const STICK_THRESHOLD = 0.5;
const SELECT = 8;
const START = 9;

const BUTTON_ACTIONS: ReadonlyArray<[number, LoungeAction]> = [
  [0, 'confirm'],
  [1, 'back'],
  [2, 'secondary'],
  [3, 'sort'],
  [4, 'prevTab'],
  [5, 'nextTab'],
  [12, 'up'],
  [13, 'down'],
  [14, 'left'],
  [15, 'right'],
];

/** What a step reads of a gamepad: the fields of the Gamepad API's object that matter here. */
export interface PadSnapshot {
  index: number;
  id: string;
  mapping: string;
  buttons: ReadonlyArray<{ pressed: boolean; value: number }>;
  axes: readonly number[];
}

export interface PadState {
  held: ReadonlyMap<LoungeAction, number>;
  lastRepeat: ReadonlyMap<LoungeAction, number>;
  comboSince: number | null;
  comboFired: boolean;
  startDown: boolean;
  startSpoiled: boolean;
}

export function freshPadState(): PadState {
  return {
    held: new Map(),
    lastRepeat: new Map(),
    comboSince: null,
    comboFired: false,
    startDown: false,
    startSpoiled: false,
  };
}

export interface PadStep {
  state: PadState;
  actions: LoungeAction[];
  combo: boolean;
}

const pressed = (pad: PadSnapshot, index: number) => pad.buttons[index]?.pressed === true;

function activeActions(pad: PadSnapshot): LoungeAction[] {
  const found = new Set<LoungeAction>();
  for (const [button, action] of BUTTON_ACTIONS) {
    if (pressed(pad, button)) found.add(action);
  }
  const vertical = pad.axes[1] ?? 0;
  const horizontal = pad.axes[0] ?? 0;
  if (vertical < -STICK_THRESHOLD) found.add('up');
  if (vertical > STICK_THRESHOLD) found.add('down');
  if (horizontal < -STICK_THRESHOLD) found.add('left');
  if (horizontal > STICK_THRESHOLD) found.add('right');
  return Array.from(found);
}

/**
 * One frame of one pad. Not live (the window lacked the focus), the buttons are still recorded so that a
 * button already down when the focus comes back fires nothing; the caller drops what comes out.
 */
export function stepPad(before: PadState, pad: PadSnapshot, now: number, live: boolean): PadStep {
  const held = new Map(before.held);
  const lastRepeat = new Map(before.lastRepeat);
  const actions: LoungeAction[] = [];
  const active = activeActions(pad);
  for (const action of active) {
    const since = held.get(action);
    if (since === undefined) {
      held.set(action, now);
      lastRepeat.set(action, now);
      actions.push(action);
    } else if (
      DIRECTIONS.has(action) &&
      now - since >= REPEAT_AFTER_MS &&
      now - (lastRepeat.get(action) ?? since) >= REPEAT_EVERY_MS
    ) {
      lastRepeat.set(action, now);
      actions.push(action);
    }
  }
  for (const action of Array.from(held.keys())) {
    if (!active.includes(action)) {
      held.delete(action);
      lastRepeat.delete(action);
    }
  }

  const select = pressed(pad, SELECT);
  const start = pressed(pad, START);
  let { comboSince, comboFired, startDown, startSpoiled } = before;
  let combo = false;
  if (!live && start) startSpoiled = true;
  // A hold that has not toggled counts its time afresh from a frame that is not live (the first after a gap).
  // One that toggled stays spent until a release is seen: whatever the pad did while the page was not in
  // front, a stick or a trigger touched or the buttons pressed anew, must not toggle back what the user did.
  if (!live && select && start && !comboFired) comboSince = now;
  if (select && start) {
    startSpoiled = true;
    if (comboSince === null) comboSince = now;
    if (!comboFired && now - comboSince >= COMBO_HOLD_MS) {
      comboFired = true;
      combo = true;
    }
  } else {
    comboSince = null;
    if (!select && !start) comboFired = false;
  }
  if (select && !start) startSpoiled = true;
  if (start) {
    startDown = true;
  } else if (startDown) {
    if (!startSpoiled) actions.push('menu');
    startDown = false;
  }
  if (!select && !start) startSpoiled = false;

  return { state: { held, lastRepeat, comboSince, comboFired, startDown, startSpoiled }, actions, combo };
}

export interface FrameResult {
  /** Actions to hand to the bus, in order; empty while the Lounge is inactive. */
  actions: LoungeAction[];
  /** How many Select+Start holds fired this frame: each toggles the Lounge. */
  toggles: number;
  /** The id of the last pad that produced an action or a hold, for the glyph family. */
  lastUsedId: string | null;
  left: number;
  right: number;
}

/** One animation frame over every pad; `states` is updated in place, by pad index. */
export function pollFrame(
  states: Map<number, PadState>,
  pads: ReadonlyArray<PadSnapshot | null>,
  now: number,
  live: boolean,
  loungeActive: boolean,
): FrameResult {
  const result: FrameResult = { actions: [], toggles: 0, lastUsedId: null, left: 0, right: 0 };
  for (const pad of pads) {
    if (!pad || pad.mapping !== 'standard') continue;
    if (live) {
      result.left = Math.max(result.left, pad.buttons[6]?.value ?? 0);
      result.right = Math.max(result.right, pad.buttons[7]?.value ?? 0);
    }
    const step = stepPad(states.get(pad.index) ?? freshPadState(), pad, now, live);
    states.set(pad.index, step.state);
    if (!live) continue;
    if (step.combo || step.actions.length > 0) result.lastUsedId = pad.id;
    if (step.combo) {
      result.toggles += 1;
    } else if (loungeActive) {
      result.actions.push(...step.actions);
    }
  }
  return result;
}
