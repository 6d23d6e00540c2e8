import { describe, expect, it } from 'vitest';
import type { Correction } from '../../../data/lighting/types';
import { calibrationView, correctionsText, gainOf, withChannel, withoutTargets } from './calibrationModel';

const cooler = { source: 'icue', device_id: 'h150', fan: 0 };
const coolerFan = (fan: number) => ({ ...cooler, fan });
const card = { source: 'aura', device_id: 'gpu', fan: 0 };
const held: Correction[] = [
  { ...cooler, gain: [0.8, 1, 0.5] },
  { ...coolerFan(2), gain: [0.3, 0.3, 0.3] },
];

describe('calibration gains', () => {
  it.each([
    ['its own correction', coolerFan(2), [0.3, 0.3, 0.3]],
    ["a fan without one takes its device's whole-device correction", coolerFan(1), [0.8, 1, 0.5]],
    ['the whole device its own', cooler, [0.8, 1, 0.5]],
    ['anything else is unchanged', card, [1, 1, 1]],
  ])('%s', (_name, target, gain) => {
    expect(gainOf(held, target)).toEqual(gain);
  });

  it('a slider sets one channel for every selected target from its current gains, leaving the others', () => {
    const next = withChannel(held, [coolerFan(1), coolerFan(2), card], 2, 0.25);
    expect(next).toEqual([
      { ...cooler, gain: [0.8, 1, 0.5] },
      { ...coolerFan(2), gain: [0.3, 0.3, 0.25] },
      { ...coolerFan(1), gain: [0.8, 1, 0.25] },
      { ...card, gain: [1, 1, 0.25] },
    ]);
    expect(held[1]!.gain).toEqual([0.3, 0.3, 0.3]);
  });

  it('reset removes only the selected targets', () => {
    expect(withoutTargets(held, [coolerFan(2), card])).toEqual([held[0]]);
  });

  it('the comparison text ignores key order', () => {
    const reordered = JSON.parse('[{"gain":[0.8,1,0.5],"fan":0,"device_id":"h150","source":"icue"}]') as Correction[];
    expect(correctionsText(reordered)).toBe(correctionsText([held[0]!]));
    expect(correctionsText(held)).not.toBe(correctionsText([held[0]!]));
  });

  it('the view lights only the selection when asked and something is selected', () => {
    expect(calibrationView('#ff00ff', held, [card], true).only).toEqual([card]);
    expect(calibrationView('#ff00ff', held, [card], false).only).toBeNull();
    expect(calibrationView('#ff00ff', held, [], true).only).toBeNull();
  });
});
