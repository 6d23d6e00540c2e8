import { bench, describe } from 'vitest';
import { renderSound, SOUND_NAMES, SOUND_SETS } from './synth';

// What preparing a set costs: its five sounds rendered (the buffers' copy into Web Audio aside).
describe('rendering a sound set in Node', () => {
  for (const set of SOUND_SETS) {
    bench(set, () => {
      for (const name of SOUND_NAMES) renderSound(set, name);
    });
  }
});
