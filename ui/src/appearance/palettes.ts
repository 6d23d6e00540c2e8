import type { Accent } from '../data/types';
import { accentLabels } from '../texts/appearance';

/** The accent themes: labels and canvas colours for swatches; the shades live in the style sheet. */
export const ACCENTS: ReadonlyArray<{ value: Accent; label: string; canvasTop: string; canvasBottom: string }> = [
  { value: 'sky', label: accentLabels.sky, canvasTop: '#075985', canvasBottom: '#082f49' },
  { value: 'violet', label: accentLabels.violet, canvasTop: '#5b21b6', canvasBottom: '#1e1b4b' },
  { value: 'emerald', label: accentLabels.emerald, canvasTop: '#065f46', canvasBottom: '#022c22' },
  { value: 'rose', label: accentLabels.rose, canvasTop: '#9f1239', canvasBottom: '#4c0519' },
  { value: 'amber', label: accentLabels.amber, canvasTop: '#92400e', canvasBottom: '#451a03' },
  { value: 'slate', label: accentLabels.slate, canvasTop: '#334155', canvasBottom: '#020617' },
];
