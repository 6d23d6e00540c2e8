/**
 * The Lounge, shown in place of the hidden main frame while it is on. Its screens arrive with their own
 * parts; until then it shows nothing.
 */
export function LoungeScreen() {
  return null;
}
