/** Which controller family a gamepad id names, for the button glyphs. */
import type { PadFamily } from '../data/state/lounge';

export type { PadFamily };

const RULES: ReadonlyArray<{ family: PadFamily; vendor: string; words: readonly string[] }> = [
  { family: 'playstation', vendor: '054c', words: ['dualsense', 'dualshock'] },
  { family: 'nintendo', vendor: '057e', words: ['nintendo', 'pro controller', 'joy-con'] },
  { family: 'xbox', vendor: '045e', words: ['xinput', 'xbox'] },
];

export function padFamilyOf(id: string): PadFamily {
  const lower = id.toLowerCase();
  const vendor = /vendor:\s*([0-9a-f]{4})/.exec(lower)?.[1] ?? null;
  for (const rule of RULES) {
    if (vendor === rule.vendor || rule.words.some((w) => lower.includes(w))) return rule.family;
  }
  return 'generic';
}
