import { text } from '../../ui/strings';

/** The Library tab's screen. Its views arrive with their own parts; until then the tab shows its empty panel. */
export function LibraryScreen() {
  return <div role="tabpanel" aria-label={text.tabLibrary} data-tab="library" />;
}
