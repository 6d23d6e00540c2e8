import { text } from '../../ui/strings';

/** The Stats tab's screen. Its views arrive with their own parts; until then the tab shows its empty panel. */
export function StatsScreen() {
  return <div role="tabpanel" aria-label={text.tabStats} data-tab="stats" />;
}
