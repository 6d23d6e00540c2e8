/**
 * The calibration's working list: a target's gains, slider moves over the selected targets, resets, the
 * canonical text the Save and Close buttons compare, and the view sent to the devices.
 */
import type { CalibrationTarget, CalibrationView, Correction } from '../../../data/lighting/types';

type Gain = Correction['gain'];

const UNCHANGED: Gain = [1, 1, 1];

export function sameTarget(a: CalibrationTarget, b: CalibrationTarget): boolean {
  return a.source === b.source && a.device_id === b.device_id && a.fan === b.fan;
}

export function targetOf({ source, device_id, fan }: CalibrationTarget): CalibrationTarget {
  return { source, device_id, fan };
}

/** Its own correction's gains, else (for a fan) its whole device's, else unchanged. */
export function gainOf(corrections: readonly Correction[], target: CalibrationTarget): Gain {
  const own = corrections.find((c) => sameTarget(c, target));
  if (own) return own.gain;
  if (target.fan > 0) {
    const device = corrections.find((c) => sameTarget(c, { ...target, fan: 0 }));
    if (device) return device.gain;
  }
  return UNCHANGED;
}

/**
 * Sets one channel (0 red, 1 green, 2 blue) for every selected target, each from its current gains;
 * other targets keep their corrections and a changed correction keeps its place in the list.
 */
export function withChannel(
  corrections: readonly Correction[],
  selected: readonly CalibrationTarget[],
  channel: 0 | 1 | 2,
  value: number,
): Correction[] {
  const next = [...corrections];
  for (const target of selected) {
    const gain = [...gainOf(corrections, target)] as Gain;
    gain[channel] = value;
    const changed: Correction = { ...targetOf(target), gain };
    const at = next.findIndex((c) => sameTarget(c, target));
    if (at >= 0) next[at] = changed;
    else next.push(changed);
  }
  return next;
}

export function withoutTargets(
  corrections: readonly Correction[],
  selected: readonly CalibrationTarget[],
): Correction[] {
  return corrections.filter((c) => !selected.some((t) => sameTarget(c, t)));
}

export function toggleTarget(selected: readonly CalibrationTarget[], target: CalibrationTarget): CalibrationTarget[] {
  return selected.some((t) => sameTarget(t, target))
    ? selected.filter((t) => !sameTarget(t, target))
    : [...selected, target];
}

/** The list as held, each correction's keys in one order, so a key-order difference is no change. */
export function correctionsText(corrections: readonly Correction[]): string {
  return JSON.stringify(corrections.map(({ source, device_id, fan, gain }) => ({ source, device_id, fan, gain })));
}

export function calibrationView(
  color: string,
  corrections: Correction[],
  selected: CalibrationTarget[],
  onlySelected: boolean,
): CalibrationView {
  return { color, corrections, only: onlySelected && selected.length > 0 ? selected : null };
}
