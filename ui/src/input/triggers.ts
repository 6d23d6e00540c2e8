/** The analog triggers: the pads' values of the last frame, each side overridden by its keyboard flag. */
import type { TriggerSide } from './keyboard';

const pads = { left: 0, right: 0 };
const keys = { left: false, right: false };

export function setPadTriggers(left: number, right: number): void {
  pads.left = left;
  pads.right = right;
}

export function setKeyTrigger(side: TriggerSide, held: boolean): void {
  keys[side] = held;
}

export function clearKeyTriggers(): void {
  keys.left = false;
  keys.right = false;
}

export function triggers(): { left: number; right: number } {
  return { left: keys.left ? 1 : pads.left, right: keys.right ? 1 : pads.right };
}
