/** Button glyphs per pad family, as the hint bar shows them. */
import type { PadFamily } from './padFamily';

export type LogicalButton =
  'confirm' | 'back' | 'secondary' | 'sort' | 'prevTab' | 'nextTab' | 'leftTrigger' | 'rightTrigger' | 'menu';

export interface GlyphLook {
  text: string;
  /** A face-button colour: a chip colour for Xbox, a symbol colour on a dark chip for PlayStation. */
  tone?: 'green' | 'red' | 'blue' | 'amber' | 'lightblue' | 'pink';
}

const XBOX: Record<LogicalButton, GlyphLook> = {
  confirm: { text: 'A', tone: 'green' },
  back: { text: 'B', tone: 'red' },
  secondary: { text: 'X', tone: 'blue' },
  sort: { text: 'Y', tone: 'amber' },
  prevTab: { text: 'LB' },
  nextTab: { text: 'RB' },
  leftTrigger: { text: 'LT' },
  rightTrigger: { text: 'RT' },
  menu: { text: '\u2630' },
};

export const GLYPHS: Readonly<Record<PadFamily, Record<LogicalButton, GlyphLook>>> = {
  xbox: XBOX,
  playstation: {
    confirm: { text: '\u2715', tone: 'lightblue' },
    back: { text: '\u25cb', tone: 'red' },
    secondary: { text: '\u25a1', tone: 'pink' },
    sort: { text: '\u25b3', tone: 'green' },
    prevTab: { text: 'L1' },
    nextTab: { text: 'R1' },
    leftTrigger: { text: 'L2' },
    rightTrigger: { text: 'R2' },
    menu: { text: '\u2630' },
  },
  // These pads print B on the bottom face button, which the standard mapping calls button 0.
  nintendo: {
    confirm: { text: 'B' },
    back: { text: 'A' },
    secondary: { text: 'Y' },
    sort: { text: 'X' },
    prevTab: { text: 'L' },
    nextTab: { text: 'R' },
    leftTrigger: { text: 'ZL' },
    rightTrigger: { text: 'ZR' },
    menu: { text: '+' },
  },
  generic: {
    confirm: { text: 'A' },
    back: { text: 'B' },
    secondary: { text: 'X' },
    sort: { text: 'Y' },
    prevTab: { text: 'LB' },
    nextTab: { text: 'RB' },
    leftTrigger: { text: 'LT' },
    rightTrigger: { text: 'RT' },
    menu: { text: '\u2630' },
  },
};

export function Glyph({ family, button }: { family: PadFamily; button: LogicalButton }) {
  const look = GLYPHS[family][button];
  const shape = [...look.text].length === 1 ? 'glyph round' : 'glyph pill';
  const tone = look.tone ? ` ${family}-${look.tone}` : '';
  return (
    <span className={`${shape}${tone}`} aria-hidden="true">
      {look.text}
    </span>
  );
}
