import { text } from '../../ui/strings';

/** The Group tab's screen. Its views arrive with their own parts; until then the tab shows its empty panel. */
export function GroupScreen() {
  return <div role="tabpanel" aria-label={text.tabGroup} data-tab="group" />;
}
