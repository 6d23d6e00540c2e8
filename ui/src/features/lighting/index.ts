/**
 * The lighting pieces that other screens show: the details' theme block, the Lounge's selection report, the
 * theme editor and the source and theme rules that the Settings section uses.
 */
export { DetailsLighting } from './DetailsLighting';
export { useLoungeLightingSelection } from './loungeSelection';
export {
  deviceSummary,
  goveeChips,
  problemText,
  shownStatus,
  sourceLabel,
  statusLine,
  toggleChip,
  toggleId,
} from './sourcesModel';
export { ThemeEditor } from './ThemeEditor';
export { asTheme, FALLBACK_THEME, themeText } from './themeModel';
